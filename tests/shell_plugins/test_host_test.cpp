// The plugins as registered in the application, on the loopback test host:
// scripted dialog answers and the record of what would reach the desktop.
#include <gtest/gtest.h>

#include <fstream>

#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// The host runs as a process of its own here, so a test sees it only through the page's calls, its
// exit code and error output, and the file it records to.
class TestHostTest : public ::testing::Test {
 protected:
  // Keeps the host's folders inside dir_, away from the user's own. `answers` is the JSON text of
  // the list from which the dialogs are answered.
  std::map<std::string, std::string> env(const std::string& answers) const {
    return {{"HOME", dir_.path().string()},
            {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
            {"XDG_DATA_HOME", (dir_.path() / "data").string()},
            {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
            {"QUILLBAY_ANALYTICS_ENDPOINT", "off"},
            {"QUILLBAY_TEST_DIALOG_ANSWERS", answers},
            {"QUILLBAY_TEST_RECORD", record_file().string()}};
  }
  std::filesystem::path record_file() const { return dir_.path() / "record.jsonl"; }

  std::vector<nlohmann::json> recorded() const {
    std::vector<nlohmann::json> lines;
    std::ifstream in(record_file());
    // Expects one JSON value per line and throws on a line that does not parse. A file that does
    // not exist gives an empty list.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }

  testing::TempDir dir_;
};

TEST_F(TestHostTest, DialogsAnswerFromTheScriptAndTheDesktopIsRecorded) {
  const std::filesystem::path pdf = dir_.path() / "a.pdf";
  // The file has to exist, because canonical() below throws on a missing path.
  std::ofstream(pdf) << "%PDF-1.4";
  // Dialogs use up the answers in order, whatever their kind: a folder, then null for a cancelled
  // choice, then true for the confirmation.
  ChildProcess host(QUILLBAY_TEST_HOST, {}, env(R"(["/srv/exports", null, true])"));
  const auto address = testing::wait_listening(host, 20s);
  ASSERT_TRUE(address) << host.standard_error();
  testing::PageSession page(*address);

  const nlohmann::json folder = {{"options", {{"multiple", false}, {"directory", true}}}};
  EXPECT_EQ(page.call("plugin:dialog|open", folder), (nlohmann::json{{"ok", "/srv/exports"}}));
  EXPECT_EQ(page.call("plugin:dialog|open", folder), (nlohmann::json{{"ok", nullptr}}));
  const nlohmann::json question = {
      {"message", "Delete?"}, {"title", "Quillbay"}, {"kind", "warning"}};
  EXPECT_EQ(page.call("plugin:dialog|confirm", question), (nlohmann::json{{"ok", true}}));
  // The fourth dialog finds the list used up. The page gets an error, yet the request is still
  // recorded, which is why two confirms are expected below.
  const auto exhausted = page.call("plugin:dialog|confirm", question);
  ASSERT_TRUE(exhausted.contains("err"));
  EXPECT_TRUE(exhausted["err"].is_string());

  EXPECT_EQ(page.call("plugin:notification|notify",
                      {{"options", {{"title", "Quillbay"}, {"body", "done"}}}}),
            (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(page.call("plugin:opener|open_url", {{"url", "https://quillbay.example/hilfe"}}),
            (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(page.call("plugin:opener|open_path", {{"path", pdf.string()}}),
            (nlohmann::json{{"ok", nullptr}}));
  // The folder is asked of the host instead of being built here, then handed to reveal and looked
  // for in the record.
  const auto log_dir = page.call("plugin:path|resolve_directory", {{"directory", 17}});
  ASSERT_TRUE(log_dir.contains("ok")) << log_dir;
  EXPECT_EQ(page.call("plugin:opener|reveal_item_in_dir", {{"paths", {log_dir["ok"]}}}),
            (nlohmann::json{{"ok", nullptr}}));
  // Refused although the file is there, and it adds nothing to the record.
  EXPECT_TRUE(page.call("plugin:fs|exists", {{"path", pdf.string()}}).contains("err"));
  EXPECT_EQ(page.call("plugin:app|name"), (nlohmann::json{{"ok", "Quillbay"}}));

  // The whole list is compared, so a missing, extra or reordered call fails the test. The folder
  // requests named no title or start folder, hence the nulls. The opened file is recorded with its
  // links resolved, which matters where the temporary folder is reached through one.
  const std::vector<nlohmann::json> expected = {
      {{"call", "pick_folder"}, {"title", nullptr}, {"startFolder", nullptr}},
      {{"call", "pick_folder"}, {"title", nullptr}, {"startFolder", nullptr}},
      {{"call", "confirm"}, {"message", "Delete?"}, {"title", "Quillbay"}, {"kind", "warning"}},
      {{"call", "confirm"}, {"message", "Delete?"}, {"title", "Quillbay"}, {"kind", "warning"}},
      {{"call", "notify"}, {"title", "Quillbay"}, {"body", "done"}},
      {{"call", "open_url"}, {"url", "https://quillbay.example/hilfe"}},
      {{"call", "open_file"}, {"path", std::filesystem::canonical(pdf).string()}},
      {{"call", "reveal"}, {"paths", {log_dir["ok"]}}},
  };
  // The host is still running, so each entry must have reached the file by the time the page has
  // its answer.
  EXPECT_EQ(recorded(), expected);
}

TEST_F(TestHostTest, AnswersThatAreNoJsonListEndTheStart) {
  // The first is JSON cut short, the second is valid JSON but an object instead of a list. Both
  // must end the host with exit code 2 before it serves.
  for (const std::string answers : {"[true", "{\"a\": true}"}) {
    ChildProcess host(QUILLBAY_TEST_HOST, {}, env(answers));
    EXPECT_EQ(host.wait_exit(20s), 2) << answers;
    // The error has to name the variable, so that whoever set it knows where to look.
    EXPECT_NE(host.standard_error().find("QUILLBAY_TEST_DIALOG_ANSWERS"), std::string::npos)
        << host.standard_error();
  }
}

}  // namespace
}  // namespace quillbay
