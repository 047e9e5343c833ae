// The application as a process, on the loopback host: its start, its second
// start, its refusals at start, and the guard of its page server.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// Starts the application as a child process with its folders redirected into a temporary
// directory, and judges it from outside: exit code, output streams, files on disk and answers on
// the port it reports. env() builds the environment, and database() and log_file() name paths that
// follow from it, so the three must change together. A test that needs a serving host waits until
// it listens before going on; one that expects a refusal waits for the exit code instead.
class StartupTest : public ::testing::Test {
 protected:
  // Extras are assigned after the defaults, so an entry of the same name replaces its default:
  // {"XDG_RUNTIME_DIR", ""} turns the run folder into an empty value.
  std::map<std::string, std::string> env(std::map<std::string, std::string> extra = {}) const {
    std::map<std::string, std::string> values = {
        {"HOME", dir_.path().string()},
        {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
        {"XDG_DATA_HOME", (dir_.path() / "data").string()},
        {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
        {"QUILLBAY_ANALYTICS_ENDPOINT", "off"},
    };
    for (auto& [name, value] : extra) values[name] = value;
    return values;
  }
  // Follows the default XDG_CONFIG_HOME of env(); a start that overrides that variable keeps its
  // database elsewhere.
  std::filesystem::path database() const {
    return dir_.path() / "config/app.quillbay.desktop/default.db";
  }
  std::filesystem::path log_file() const {
    return dir_.path() / "data/app.quillbay.desktop/logs/Quillbay.log";
  }
  // A log that does not exist reads as an empty string, so a search in it fails the expectation
  // instead of ending the test.
  std::string log_text() const {
    std::ifstream in(log_file());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  // GoogleTest builds a new fixture for each test, so no test meets another's database or log.
  testing::TempDir dir_;
};

TEST_F(StartupTest, ASecondStartHandsOverAndExitsZeroWhileTheFirstServesOn) {
  ChildProcess first(QUILLBAY_TEST_HOST, {}, env());
  // The first must be serving before the second starts, or the two would race for the role of the
  // first.
  const auto address = testing::wait_listening(first, 20s);
  ASSERT_TRUE(address) << first.standard_error();

  ChildProcess second(QUILLBAY_TEST_HOST, {"--some", "argument"}, env());
  EXPECT_EQ(second.wait_exit(20s), 0);
  EXPECT_EQ(second.standard_output(), "");

  // Asked after the second has ended, so the answer comes from the first. A count of 0 also shows
  // that the downloads table exists and is still empty.
  testing::PageSession page(*address);
  EXPECT_EQ(page.call_text("plugin:sql|select", {{"db", "sqlite:default.db"},
                                                 {"query", "SELECT count(*) AS n FROM downloads"},
                                                 {"values", nlohmann::json::array()}}),
            R"({"ok":{"columns":["n"],"rows":[[0]]}})");
}

TEST_F(StartupTest, ThePageServerAnswersOnlyWithTheToken) {
  ChildProcess host(QUILLBAY_TEST_HOST, {}, env());
  const auto address = testing::wait_listening(host, 20s);
  ASSERT_TRUE(address);
  httplib::Client client("127.0.0.1", address->port);
  // No token, a wrong one, a command without a cookie, and the right token with an "x" behind it,
  // which a comparison of the leading part alone would let through.
  for (const auto& attempt :
       {client.Get("/"), client.Get("/?token=wrong"),
        client.Post("/ipc", R"({"cmd":"update_relaunch"})", "application/json"),
        client.Post("/ipc", {{"Cookie", "quillbay_token=" + address->token + "x"}},
                    R"({"cmd":"x"})", "application/json")}) {
    // A request without a response has no status to read, so this has to stop the test.
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->status, 403);
  }
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedEndsTheStartAndIsLeftUnchanged) {
  std::filesystem::create_directories(database().parent_path());
  const std::string junk(8192, 'q');
  // The unnamed stream closes at the end of the statement, so all 8192 bytes are in the file
  // before the host starts. They lack the header an SQLite file begins with.
  std::ofstream(database(), std::ios::binary) << junk;

  ChildProcess host(QUILLBAY_TEST_HOST, {}, env());
  const auto code = host.wait_exit(20s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(host.standard_error().find("the application failed while running"), std::string::npos)
      << host.standard_error();
  EXPECT_NE(log_text().find("[ERROR][quillbay] the application failed while running"),
            std::string::npos)
      << log_text();
  // Compared byte for byte, so a start that repaired, replaced or truncated the file would fail
  // here.
  std::ifstream in(database(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  EXPECT_EQ(bytes.str(), junk);
}

TEST_F(StartupTest, AServiceOverrideThatIsNotHttpsIsRefusedAtStart) {
  for (const auto& [variable, value] : std::vector<std::pair<std::string, std::string>>{
           {"QUILLBAY_ABANINJA_API_BASE", "http://example.com"},
           {"QUILLBAY_SWIDOC_BASE", "file:///etc"},
           {"QUILLBAY_UPDATE_ENDPOINT", "ftp://127.0.0.1/x"}}) {
    // Each process gets a single bad override, so the variable named in its error output is the
    // one that stopped it.
    ChildProcess host(QUILLBAY_TEST_HOST, {}, env({{variable, value}}));
    // Refused overrides exit with 2, while the window, log file and lock folder failures in these
    // tests exit with 1.
    EXPECT_EQ(host.wait_exit(20s), 2);
    EXPECT_NE(host.standard_error().find(variable), std::string::npos) << host.standard_error();
    // No database yet means that the check runs before the configuration folder is put to use.
    EXPECT_FALSE(std::filesystem::exists(database()));
  }
}

// Uses lstat, so a link reports its own mode and not its target's. The mask drops the file type:
// 0100600 becomes 0600. A missing path gives 0, which matches none of the expected modes.
unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(StartupTest, ASecondStartDecidesBeforeItTouchesItsOwnFolders) {
  ChildProcess first(QUILLBAY_TEST_HOST, {}, env());
  ASSERT_TRUE(first.wait_for_line("listening ", 20s)) << first.standard_error();

  // The test never creates this folder, so if it exists afterwards the second process made it.
  const auto own = dir_.path() / "second";
  // XDG_RUNTIME_DIR keeps its default and is thus shared with the first process, although home,
  // configuration and data differ.
  ChildProcess second(QUILLBAY_TEST_HOST, {},
                      env({{"HOME", own.string()},
                           {"XDG_CONFIG_HOME", (own / "config").string()},
                           {"XDG_DATA_HOME", (own / "data").string()}}));
  EXPECT_EQ(second.wait_exit(20s), 0) << second.standard_error();
  EXPECT_FALSE(std::filesystem::exists(own));
}

TEST_F(StartupTest, AWindowThatCannotBeCreatedEndsTheStartWithItsReason) {
  // GDK is held to X11 and given a display it cannot open, so the start fails the same way on a
  // machine with a desktop and on one without.
  ChildProcess product(
      QUILLBAY_BINARY, {},
      env({{"GDK_BACKEND", "x11"}, {"DISPLAY", ":no-such-display"}, {"WAYLAND_DISPLAY", ""}}));
  EXPECT_EQ(product.wait_exit(20s), 1);
  const std::string reason = "the application failed while running: the window cannot be created";
  EXPECT_NE(product.standard_error().find(reason), std::string::npos) << product.standard_error();
  EXPECT_NE(log_text().find("[ERROR][quillbay] " + reason), std::string::npos) << log_text();
}

TEST_F(StartupTest, TheConfigurationAndTheLogAreForThisUserOnly) {
  struct Case {
    const char* name;
    std::function<void()> prepare;
  };
  const auto config = database().parent_path();
  const auto logs = log_file().parent_path();
  const std::vector<Case> cases = {
      {"fresh", [] {}},
      {"made open by an earlier release",
       [&] {
         for (const auto& dir : {config, logs}) {
           std::filesystem::create_directories(dir);
           ::chmod(dir.c_str(), 0755);
         }
         // Opening for writing creates empty files. SQLite takes an empty file as a new database,
         // so this case starts normally and tests only the modes.
         for (const auto& file : {database(), log_file()}) {
           std::ofstream{file};
           ::chmod(file.c_str(), 0644);
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared before prepare(), so "fresh" finds nothing and the other case finds only what it
    // made itself, 0755 folders and 0644 files.
    std::filesystem::remove_all(dir_.path() / "config");
    std::filesystem::remove_all(dir_.path() / "data");
    c.prepare();
    ChildProcess host(QUILLBAY_TEST_HOST, {}, env());
    ASSERT_TRUE(host.wait_for_line("listening ", 20s)) << host.standard_error();
    EXPECT_EQ(mode_of(config), 0700u);
    EXPECT_EQ(mode_of(logs), 0700u);
    EXPECT_EQ(mode_of(database()), 0600u);
    EXPECT_EQ(mode_of(log_file()), 0600u);
    // Read while the host is still running, because SQLite normally removes the -wal file when the
    // last connection closes.
    EXPECT_EQ(mode_of(std::filesystem::path(database().string() + "-wal")), 0600u);
  }
}

TEST_F(StartupTest, ALogFileThatCannotBeOpenedEndsTheStartWithoutNamingTheHomeFolder) {
  std::filesystem::create_directories(log_file());  // a folder where the file belongs
  ChildProcess host(QUILLBAY_TEST_HOST, {}, env());
  EXPECT_EQ(host.wait_exit(20s), 1);
  const std::string text = host.standard_error();
  EXPECT_NE(text.find("the application failed while running: the log file Quillbay.log"),
            std::string::npos)
      << text;
  // HOME is the temporary folder itself, so its path anywhere in the error output would give the
  // user's folder away.
  EXPECT_EQ(text.find(dir_.path().string()), std::string::npos) << text;
}

TEST_F(StartupTest, WithoutARuntimeFolderTheLockFolderMustBePrivate) {
  const auto tmp = dir_.path() / "tmp";
  // Must match the name the host builds under TMPDIR, for example runtime-1000 for user 1000. With
  // another name the prepared folders would be ignored and the refusals would not occur.
  const auto shared = tmp / ("runtime-" + std::to_string(::getuid()));
  const auto lock_folder = shared / "app.quillbay.desktop";
  const auto elsewhere = dir_.path() / "elsewhere";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    bool starts;
  };
  std::vector<Case> cases = {
      {"missing", [] {}, true},
      {"made open by someone",
       [&] {
         std::filesystem::create_directories(shared);
         ::chmod(shared.c_str(), 0777);
       },
       false},
      {"a link to a folder of this user's",
       [&] {
         // The target is private and the user's own, which leaves the link itself as the only
         // ground for refusal.
         std::filesystem::create_directories(elsewhere);
         ::chmod(elsewhere.c_str(), 0700);
         std::filesystem::create_directory_symlink(elsewhere, shared);
       },
       false},
      {"its lock folder open to others",
       [&] {
         // The outer folder is set to 0700, so only the inner one at 0755 can be the cause.
         std::filesystem::create_directories(lock_folder);
         ::chmod(shared.c_str(), 0700);
         ::chmod(lock_folder.c_str(), 0755);
       },
       false},
  };
  // Giving a folder to another user takes root, so the case is added only there.
  if (::geteuid() == 0) {
    cases.push_back({"another user's",
                     [&] {
                       std::filesystem::create_directories(shared);
                       ::chmod(shared.c_str(), 0700);
                       ASSERT_EQ(::chown(shared.c_str(), 65534, 65534), 0);
                     },
                     false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(tmp);
    // Removing tmp deletes the link but not the folder it points to, so that one is cleared
    // separately.
    std::filesystem::remove_all(elsewhere);
    // The "missing" case starts and leaves a database behind; without this the later checks that
    // none exists would fail.
    std::filesystem::remove_all(dir_.path() / "config");
    std::filesystem::create_directories(tmp);
    c.prepare();
    ChildProcess host(QUILLBAY_TEST_HOST, {},
                      env({{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", tmp.string()}}));
    if (c.starts) {
      ASSERT_TRUE(host.wait_for_line("listening ", 20s)) << host.standard_error();
      EXPECT_EQ(mode_of(shared), 0700u);
      EXPECT_EQ(mode_of(lock_folder), 0700u);
    } else {
      EXPECT_EQ(host.wait_exit(20s), 1);
      EXPECT_NE(host.standard_error().find("is not private"), std::string::npos)
          << host.standard_error();
      EXPECT_FALSE(std::filesystem::exists(database()));
    }
  }
}

}  // namespace
}  // namespace quillbay
