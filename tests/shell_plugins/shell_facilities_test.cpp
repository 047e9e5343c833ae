// The shell's own facilities as the page calls them: path, event and app,
// and the file system, which refuses everything.
#include <gtest/gtest.h>

#include "shell/plugins/app_plugin.h"
#include "shell/plugins/event_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/path_plugin.h"
#include "shell_plugins/support.h"

namespace quillbay {
namespace {

namespace fs = std::filesystem;

// Calls the file system, path, event and app plugins by command name, each in a shell of its own,
// and compares the answers with fixed texts or with the shell's own paths and configuration. The
// file system commands end in the same refusal, the path commands mostly compute on text,
// listening only hands out ids, and the app commands read the configuration.
TEST(FsPlugin, RefusesEveryCommandThePageMayCall) {
  testing::PluginShell shell(std::make_unique<shell::FsPlugin>());
  for (const std::string command : {"exists", "mkdir", "read_dir", "read_file", "read_text_file",
                                    "read_text_file_lines", "read_text_file_lines_next"}) {
    // Both a path and a rid go with each command, so the refusal cannot be put down to a missing
    // argument.
    const auto result = shell.call("plugin:fs|" + command, {{"path", "/etc/hostname"}, {"rid", 1}});
    EXPECT_FALSE(result.ok) << command;
    EXPECT_EQ(result.value, "fs." + command + " forbidden: the file system scope allows no path");
  }
}

class PathPluginTest : public ::testing::Test {
 protected:
  // Adds the plugin's prefix, so the tests below name only the bare command.
  testing::CallResult call(const std::string& command, nlohmann::json args) {
    return shell_.call("plugin:path|" + command, std::move(args));
  }
  testing::PluginShell shell_{std::make_unique<shell::PathPlugin>()};
};

TEST_F(PathPluginTest, ResolvesTheDocumentAndLogFolders) {
  // The page names a folder by number: 6 gives the documents folder and 17 the log folder. The
  // expected values come from the shell itself, so they hold on any machine.
  const auto& paths = shell_.app().paths();
  EXPECT_EQ(call("resolve_directory", {{"directory", 6}}).value, paths.documents_dir.string());
  EXPECT_EQ(call("resolve_directory", {{"directory", 17}}).value, paths.log_dir.string());
  // The extra path is joined and cleaned up: "Quillbay/./x" loses its dot step.
  EXPECT_EQ(call("resolve_directory", {{"directory", 6}, {"path", "Quillbay/./x"}}).value,
            (paths.documents_dir / "Quillbay/x").string());
}

TEST_F(PathPluginTest, RefusesOtherFolderKindsAndEscapes) {
  // The last two name a permitted folder and try to leave it, once by climbing up and once with an
  // absolute path, which would replace the folder when joined.
  for (const nlohmann::json& args :
       {nlohmann::json{{"directory", 3}}, nlohmann::json{{"directory", 0}},
        nlohmann::json{{"directory", 99}}, nlohmann::json{{"directory", "Document"}},
        nlohmann::json{{"directory", -6}}, nlohmann::json::object(),
        nlohmann::json{{"directory", 17}, {"path", "../../.ssh"}},
        nlohmann::json{{"directory", 17}, {"path", "/etc"}}}) {
    const auto result = call("resolve_directory", args);
    EXPECT_FALSE(result.ok) << args;
    EXPECT_TRUE(result.value.is_string()) << args;
  }
  EXPECT_EQ(call("resolve_directory", {{"directory", 3}}).value,
            "path.resolve_directory: the directory kind 3 is not offered");
}

TEST_F(PathPluginTest, WorksOnPathsAsText) {
  // Results are normalised without needing the files to exist: "a", "../b" and "./c" join to
  // a/../b/./c, and a/.. cancels out to leave b/c. An absolute later part replaces what came
  // before, as "/b" does. An empty result becomes ".", and a trailing slash is dropped. A leading
  // dot starts a name and not an extension, so ".profile" has none.
  const std::vector<std::tuple<std::string, nlohmann::json, nlohmann::json>> cases = {
      {"join", {{"paths", {"/home/u/Documents", "Quillbay"}}}, "/home/u/Documents/Quillbay"},
      {"join", {{"paths", {"/home/u/Documents/", "", "Quillbay/"}}}, "/home/u/Documents/Quillbay"},
      {"join", {{"paths", {"a", "../b", "./c"}}}, "b/c"},
      {"join", {{"paths", {"/a", "/b"}}}, "/b"},
      {"join", {{"paths", nlohmann::json::array()}}, "."},
      {"resolve", {{"paths", {"/a", "b", ".."}}}, "/a"},
      {"normalize", {{"path", "/a//b/../c/."}}, "/a/c"},
      {"normalize", {{"path", ""}}, "."},
      {"basename", {{"path", "/a/b.pdf"}}, "b.pdf"},
      {"basename", {{"path", "/a/b.pdf"}, {"ext", ".pdf"}}, "b"},
      {"basename", {{"path", "/a/b/"}}, "b"},
      {"basename", {{"path", "/"}}, ""},
      {"dirname", {{"path", "/a/b.pdf"}}, "/a"},
      {"dirname", {{"path", "b.pdf"}}, "."},
      {"dirname", {{"path", "/"}}, "/"},
      {"extname", {{"path", "a.tar.gz"}}, ".gz"},
      {"extname", {{"path", "/home/.profile"}}, ""},
      {"is_absolute", {{"path", "/a"}}, true},
      {"is_absolute", {{"path", "a"}}, false},
  };
  for (const auto& [command, args, expected] : cases) {
    const auto result = call(command, args);
    EXPECT_TRUE(result.ok) << command << " " << args << ": " << result.value;
    EXPECT_EQ(result.value, expected) << command << " " << args;
  }
  // A relative path resolves against a folder that depends on where the test runs, so only the
  // result's being absolute is checked.
  EXPECT_TRUE(fs::path(call("resolve", {{"paths", {"a"}}}).value.get<std::string>()).is_absolute());
  // A bare string is not taken as a list of one here, and a single element of the wrong type fails
  // the whole join.
  EXPECT_FALSE(call("join", {{"paths", "/a"}}).ok);
  EXPECT_FALSE(call("join", {{"paths", {"/a", 1}}}).ok);
}

TEST(EventPlugin, ListenAndUnlistenOnlyAcknowledge) {
  testing::PluginShell shell(std::make_unique<shell::EventPlugin>());
  const auto first =
      shell.call("plugin:event|listen", {{"event", "download_status"}, {"handler", 4}});
  // The handler is left out this time; listening succeeds without it.
  const auto second = shell.call("plugin:event|listen", {{"event", "download_done"}});
  ASSERT_TRUE(first.ok && second.ok);
  EXPECT_TRUE(first.value.is_number_unsigned());
  // Ids must differ, because unlisten names a subscription by its eventId.
  EXPECT_NE(first.value, second.value);
  EXPECT_EQ(
      shell.call("plugin:event|unlisten", {{"event", "download_done"}, {"eventId", second.value}})
          .value,
      nullptr);
  // An event name has to be a non-empty string without blanks; "download_status" passes above,
  // "download status" does not.
  for (const nlohmann::json& args :
       {nlohmann::json::object(), nlohmann::json{{"event", ""}},
        nlohmann::json{{"event", "download status"}}, nlohmann::json{{"event", 3}}}) {
    EXPECT_FALSE(shell.call("plugin:event|listen", args).ok) << args;
  }
  // The event name alone does not say which subscription to end, so a missing eventId is an error.
  EXPECT_FALSE(shell.call("plugin:event|unlisten", {{"event", "download_done"}}).ok);
}

TEST(AppPlugin, AnswersFromTheConfiguration) {
  testing::PluginShell shell(std::make_unique<shell::AppPlugin>());
  // Version and identifier are compared with the configuration the shell was built with, so a new
  // release does not break the test.
  const auto& config = shell.app().config();
  EXPECT_EQ(shell.call("plugin:app|version").value, config.version);
  EXPECT_EQ(shell.call("plugin:app|name").value, "Quillbay");
  EXPECT_EQ(shell.call("plugin:app|identifier").value, config.identifier);
  // Not answered by this plugin, so the page has to cope with an error here.
  EXPECT_FALSE(shell.call("plugin:app|bundle_type").ok);
}

}  // namespace
}  // namespace quillbay
