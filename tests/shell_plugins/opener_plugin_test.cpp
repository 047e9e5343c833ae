// The opener's scope: which URLs and paths reach the system, in what form,
// and how the rest is refused.
#include "shell/plugins/opener_plugin.h"

#include <gtest/gtest.h>

#include <fstream>

#include "shell_plugins/support.h"

namespace quillbay {
namespace {

namespace fs = std::filesystem;
using testing::CallResult;

// Fills a temporary folder with files, folders and links that each probe one rule, then calls the
// opener's commands and reads from the fake what was handed on. Accepted calls are checked by the
// recorded value and refused ones by an unchanged count, so a call that both reports an error and
// opens something is caught. The fake can also be given a failure text, to see how a system error
// reaches the page.
class OpenerPluginTest : public ::testing::Test {
 protected:
  // opener_ is already set when shell_ is built, because it is declared before it. The unnamed
  // streams close at once, so the contents are written before a test runs.
  OpenerPluginTest() : shell_(std::make_unique<shell::OpenerPlugin>(opener_)) {
    std::ofstream(root() / "a.pdf") << "%PDF-1.4";
    std::ofstream(root() / "a.pdf.exe") << "MZ";
    std::ofstream(root() / "notes.txt") << "text";
    std::ofstream(root() / "UPPER.PDF") << "%PDF-1.4";
    std::ofstream(root() / ".pdf") << "%PDF-1.4";
    fs::create_directory(root() / "folder.pdf");
    // Named like a PDF but leading to a text file: the name of the link must not decide.
    fs::create_symlink(root() / "notes.txt", root() / "x.pdf");
    fs::create_symlink(root() / "a.pdf", root() / "link.pdf");
    // A link can be made without its target, so this one exists as an entry but resolves to
    // nothing.
    fs::create_symlink(root() / "gone.pdf", root() / "dangling.pdf");
  }

  fs::path root() const { return dir_.path(); }
  std::string in_root(const std::string& name) const { return (root() / name).string(); }

  CallResult open_url(const std::string& url) {
    return shell_.call("plugin:opener|open_url", {{"url", url}});
  }
  CallResult open_path(const std::string& path) {
    return shell_.call("plugin:opener|open_path", {{"path", path}});
  }

  testing::TempDir dir_;
  std::shared_ptr<testing::FakeOpener> opener_ = std::make_shared<testing::FakeOpener>();
  testing::PluginShell shell_;
};

TEST_F(OpenerPluginTest, OpenUrlHandsOnOnlyTheFourSchemes) {
  // Each pair is the URL the page sends and the one the system must get. Only the scheme is
  // lowered; path, query and fragment pass unchanged.
  const std::vector<std::pair<std::string, std::string>> allowed = {
      {"https://quillbay.example/hilfe", "https://quillbay.example/hilfe"},
      {"http://x", "http://x"},
      // Schemes are case-insensitive; the opener gets the lower-case form.
      {"HTTP://x", "http://x"},
      {"HttpS://quillbay.example/a?b=c#d", "https://quillbay.example/a?b=c#d"},
      {"mailto:support@quillbay.example", "mailto:support@quillbay.example"},
      {"tel:+41441234567", "tel:+41441234567"},
  };
  for (const auto& [url, handed_on] : allowed) {
    const auto result = open_url(url);
    EXPECT_TRUE(result.ok) << url << ": " << result.value;
    // Calling back() on an empty vector is undefined, so the test stops here if nothing was
    // recorded.
    ASSERT_FALSE(opener_->urls.empty()) << url;
    EXPECT_EQ(opener_->urls.back(), handed_on);
  }
  EXPECT_EQ(opener_->urls.size(), allowed.size());

  for (const std::string url :
       {"javascript:alert(1)", "file:///etc/passwd", "ftp://quillbay.example/", "data:text/html,x",
        "httpx://x", "http:/x", "https://", "http://:80/", "mailto:", "tel:", "quillbay.example",
        "", " https://x", "https://x/\nX", "https://x/ y", "tel:+41 44"}) {
    const auto result = open_url(url);
    EXPECT_FALSE(result.ok) << url;
    EXPECT_TRUE(result.value.is_string()) << url;
  }
  EXPECT_EQ(opener_->urls.size(), allowed.size());
}

TEST_F(OpenerPluginTest, OpenPathOpensOnlyExistingPdfFilesByTheirRealPath) {
  const std::vector<std::pair<std::string, fs::path>> allowed = {
      {in_root("a.pdf"), root() / "a.pdf"},
      // A link to a PDF opens the PDF itself.
      {in_root("link.pdf"), root() / "a.pdf"},
  };
  for (const auto& [path, opened] : allowed) {
    const auto result = open_path(path);
    EXPECT_TRUE(result.ok) << path << ": " << result.value;
    ASSERT_FALSE(opener_->files.empty()) << path;
    // Compared in canonical form, since the temporary folder may itself lie behind a link.
    EXPECT_EQ(opener_->files.back(), fs::canonical(opened));
  }

  // The paths with "/../" and "/./" lead to the real a.pdf and are refused for their spelling
  // alone. The suffix must be lower case and have a name before it. The last two hold a NUL byte,
  // where a C function would stop reading: the explicit length 16 is 11 characters of path, the
  // NUL and ".pdf", and keeps the part behind it.
  for (const std::string& path : std::vector<std::string>{
           in_root("missing.pdf"), in_root("a.pdf.exe"), in_root("notes.txt"),
           root().string() + "/../" + root().filename().string() + "/a.pdf",
           root().string() + "/./a.pdf", "a.pdf", in_root("x.pdf"), in_root("folder.pdf"),
           in_root("dangling.pdf"), in_root("UPPER.PDF"), in_root(".pdf"), root().string() + "/",
           in_root("a.pdf") + std::string(1, '\0') + ".exe",
           std::string("/etc/passwd\0.pdf", 16)}) {
    const auto result = open_path(path);
    EXPECT_FALSE(result.ok) << path;
    ASSERT_TRUE(result.value.is_string()) << path;
    // Refusals never quote the path.
    EXPECT_EQ(result.value.get<std::string>().find(root().string()), std::string::npos);
  }
  EXPECT_EQ(opener_->files.size(), allowed.size());
}

TEST_F(OpenerPluginTest, ChoosingTheApplicationIsRefused) {
  EXPECT_FALSE(
      shell_.call("plugin:opener|open_path", {{"path", in_root("a.pdf")}, {"with", "sh"}}).ok);
  EXPECT_FALSE(
      shell_.call("plugin:opener|open_url", {{"url", "https://x"}, {"with", "firefox"}}).ok);
  // A null "with" counts as absent, so this call goes through and is the one URL counted below.
  EXPECT_TRUE(shell_.call("plugin:opener|open_url", {{"url", "https://x"}, {"with", nullptr}}).ok);
  EXPECT_TRUE(opener_->files.empty());
  EXPECT_EQ(opener_->urls.size(), 1u);
}

TEST_F(OpenerPluginTest, RevealTakesOnePathOrAListOfExistingItems) {
  EXPECT_TRUE(shell_.call("plugin:opener|reveal_item_in_dir", {{"paths", in_root("a.pdf")}}).ok);
  EXPECT_TRUE(shell_
                  .call("plugin:opener|reveal_item_in_dir",
                        {{"paths", {in_root("notes.txt"), in_root("folder.pdf")}}})
                  .ok);
  // A single path arrives as a list of one. Unlike open_path, reveal also takes a text file and a
  // folder.
  const std::vector<std::vector<fs::path>> expected = {
      {root() / "a.pdf"}, {root() / "notes.txt", root() / "folder.pdf"}};
  EXPECT_EQ(opener_->reveals, expected);

  // One missing item refuses the whole list, even with a.pdf beside it; nothing is revealed in
  // part. The braces around 7 make a list holding a number, while the parentheses make the number
  // itself.
  for (const nlohmann::json& paths :
       {nlohmann::json::array(), nlohmann::json(in_root("missing")),
        nlohmann::json{in_root("a.pdf"), in_root("missing")}, nlohmann::json("a.pdf"),
        nlohmann::json(root().string() + "/../x"), nlohmann::json(7), nlohmann::json{7},
        nlohmann::json(nullptr)}) {
    const auto result = shell_.call("plugin:opener|reveal_item_in_dir", {{"paths", paths}});
    EXPECT_FALSE(result.ok) << paths;
    EXPECT_TRUE(result.value.is_string()) << paths;
  }
  EXPECT_EQ(opener_->reveals.size(), expected.size());
}

TEST_F(OpenerPluginTest, ASystemFailureIsAPlainTextWithoutThePath) {
  // Set once for all three commands, whose arguments are valid, so each gets as far as the system
  // and fails there.
  opener_->failure = "no application could open the item (g-io-error-quark 1)";
  for (const auto& [cmd, args] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"plugin:opener|open_path", {{"path", in_root("a.pdf")}}},
           {"plugin:opener|reveal_item_in_dir", {{"paths", {in_root("a.pdf")}}}},
           {"plugin:opener|open_url", {{"url", "mailto:a@quillbay.example"}}}}) {
    const auto result = shell_.call(cmd, args);
    EXPECT_FALSE(result.ok) << cmd;
    ASSERT_TRUE(result.value.is_string()) << cmd;
    const std::string text = result.value;
    // The system's reason must come through to the page, but the path must not.
    EXPECT_NE(text.find("g-io-error-quark 1"), std::string::npos) << text;
    EXPECT_EQ(text.find(root().string()), std::string::npos) << text;
  }
}

TEST(OpenerPluginWithoutOpener, OffersNothing) {
  // Without an opener the commands are not offered at all, so even a URL within the scope gets the
  // shell's general answer.
  testing::PluginShell shell(std::make_unique<shell::OpenerPlugin>(nullptr));
  const auto result = shell.call("plugin:opener|open_url", {{"url", "https://x"}});
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value, "command plugin:opener|open_url is not available");
}

}  // namespace
}  // namespace quillbay
