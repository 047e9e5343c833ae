// The application as a process, on the loopback host: its start, its second
// start, its refusals at start, and the guard of its page server.
#include <gtest/gtest.h>
#include <httplib.h>

#include <fstream>
#include <sstream>

#include "support/process.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// The child processes of one test share the folders below dir_, which is how a second start can
// meet the first. The next test has a new directory and sees nothing of them.
class StartupTest : public ::testing::Test {
 protected:
  // Points home, config, data and runtime folders into dir_ and turns analytics off. Entries of
  // extra are assigned last, so they replace a default of the same name.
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
  // Must match where the host puts its database below the XDG_CONFIG_HOME that env() sets; the
  // existence checks in the last test mean something only then.
  std::filesystem::path database() const {
    return dir_.path() / "config/app.quillbay.desktop/default.db";
  }
  // A log that does not exist gives an empty string, so a search in it fails the expectation and
  // does not throw.
  std::string log_text() const {
    std::ifstream in(dir_.path() / "data/app.quillbay.desktop/logs/Quillbay.log");
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  testing::TempDir dir_;
};

TEST_F(StartupTest, ASecondStartHandsOverAndExitsZeroWhileTheFirstServesOn) {
  ChildProcess first(QUILLBAY_TEST_HOST, {}, env());
  // The second process may start only after this line has appeared; otherwise the two would race
  // for the role of the first.
  const auto line = first.wait_for_line("listening ", 20s);
  ASSERT_TRUE(line) << first.standard_error();
  const auto address = testing::parse_listening_line(*line);
  ASSERT_TRUE(address);

  ChildProcess second(QUILLBAY_TEST_HOST, {"--some", "argument"}, env());
  EXPECT_EQ(second.wait_exit(20s), 0);
  // The second start must not print a listening line of its own.
  EXPECT_EQ(second.standard_output(), "");

  httplib::Client client("127.0.0.1", address->port);
  const auto page = client.Get(("/?token=" + address->token).c_str());
  ASSERT_TRUE(page);
  const std::string cookie = page->get_header_value("Set-Cookie");
  // Sends back just the name and value of the cookie: from "name=value; Path=/" the part before
  // the first semicolon is "name=value". The select then shows that the first process still
  // serves, with its downloads table present and empty.
  const auto answer = client.Post("/ipc", {{"Cookie", cookie.substr(0, cookie.find(';'))}},
                                  R"({"cmd":"plugin:sql|select","args":{"db":"sqlite:default.db",)"
                                  R"("query":"SELECT count(*) AS n FROM downloads","values":[]}})",
                                  "application/json");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->body, R"({"ok":[{"n":0}]})");
}

TEST_F(StartupTest, ThePageServerAnswersOnlyWithTheToken) {
  ChildProcess host(QUILLBAY_TEST_HOST, {}, env());
  const auto address = testing::parse_listening_line(host.wait_for_line("listening ", 20s).value_or(""));
  ASSERT_TRUE(address);
  httplib::Client client("127.0.0.1", address->port);
  // No token, a wrong one, a command without a cookie, and the right token with one character
  // added. The last would pass if only the beginning of the value were compared.
  for (const auto& attempt : {client.Get("/"), client.Get("/?token=wrong"),
                              client.Post("/ipc", R"({"cmd":"update_relaunch"})", "application/json"),
                              client.Post("/ipc", {{"Cookie", "quillbay_token=" + address->token + "x"}},
                                          R"({"cmd":"x"})", "application/json")}) {
    // Tells a missing answer from a refusal, and must come before the result is dereferenced.
    ASSERT_TRUE(attempt);
    EXPECT_EQ(attempt->status, 403);
  }
}

TEST_F(StartupTest, ADatabaseThatCannotBeOpenedEndsTheStartAndIsLeftUnchanged) {
  std::filesystem::create_directories(database().parent_path());
  const std::string junk(8192, 'q');
  // The temporary stream is closed at the end of this statement, so all 8192 bytes are on disk
  // before the host starts. They lack the header of an SQLite file.
  std::ofstream(database(), std::ios::binary) << junk;

  ChildProcess host(QUILLBAY_TEST_HOST, {}, env());
  const auto code = host.wait_exit(20s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(host.standard_error().find("the application failed while running"), std::string::npos)
      << host.standard_error();
  EXPECT_NE(log_text().find("[ERROR][quillbay] the application failed while running"), std::string::npos)
      << log_text();
  std::ifstream in(database(), std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  // Comparing every byte shows that the file was neither replaced by a new database nor partly
  // written.
  EXPECT_EQ(bytes.str(), junk);
}

TEST_F(StartupTest, AServiceOverrideThatIsNotHttpsIsRefusedAtStart) {
  // Each round sets one variable to a scheme other than https. The loopback address in the last
  // one earns no exception.
  for (const auto& [variable, value] :
       std::vector<std::pair<std::string, std::string>>{{"QUILLBAY_ABANINJA_API_BASE", "http://example.com"},
                                                        {"QUILLBAY_SWIDOC_BASE", "file:///etc"},
                                                        {"QUILLBAY_UPDATE_ENDPOINT", "ftp://127.0.0.1/x"}}) {
    ChildProcess host(QUILLBAY_TEST_HOST, {}, env({{variable, value}}));
    EXPECT_EQ(host.wait_exit(20s), 2);
    EXPECT_NE(host.standard_error().find(variable), std::string::npos) << host.standard_error();
    // The refusal has to come before the database is created. The rounds share one directory, so a
    // file left by one of them would also fail those after it.
    EXPECT_FALSE(std::filesystem::exists(database()));
  }
}

}  // namespace
}  // namespace quillbay
