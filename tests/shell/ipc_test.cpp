// The envelope as a host receives it from the page: what the shell refuses
// before any command runs, and that every call is answered, whatever fails.
#include "shell/ipc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>
#include <vector>

#include "domain/app_error.h"
#include "log/log.h"
#include "shell/app.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::string_literals;
using testing::ShellHarness;

// A call whose only argument holds `levels` arrays, one inside the other.
std::string nested_call(std::size_t levels) {
  return R"({"cmd": "count", "args": {"a": )" + std::string(levels, '[') +
         std::string(levels, ']') + "}}";
}

// The levels of arrays in one argument that just fit: the envelope and its
// arguments are two levels of their own.
constexpr std::size_t deepest_fitting = shell::max_call_depth - 2;

TEST(ParseInvocation, ReadsTheCommandAndMovesTheArgumentsIntoTheCall) {
  const shell::Invocation invocation = shell::parse_invocation(
      R"({"cmd": "download_retry", "args": {"downloadId": 7, "list": [[1], {"x": null}]}})", {});
  EXPECT_EQ(invocation.cmd, "download_retry");
  EXPECT_EQ(invocation.args,
            (nlohmann::json{{"downloadId", 7}, {"list", {{1}, {{"x", nullptr}}}}}));
  EXPECT_EQ(shell::parse_invocation(nested_call(deepest_fitting), {}).cmd, "count");
}

TEST(ParseInvocation, RefusesWhatIsNoWholeShallowCall) {
  struct Case {
    std::string text;
    std::string refusal;
  };
  const Case cases[] = {
      {R"({"cmd": "a"})"s + '\0' + R"({"cmd": "b"})", "a NUL byte in the text"},
      {R"({"cmd": "a", "args": {"k": "v"}})"s + '\0', "a NUL byte in the text"},
      {nested_call(deepest_fitting + 1), "nested deeper than 32 levels"},
      // 200 KB, deep enough to overflow the stack of whatever copies it recursively.
      {nested_call(100000), "nested deeper than 32 levels"},
      {R"({"cmd": "a", "args": [1]})", "the arguments of command a are not an object"},
      {R"({"args": {}})", "the call names no command"},
      {R"([])", "the call names no command"},
      {R"({"cmd": "a", "cmd": "b"})", "duplicate field `cmd`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 60));
    try {
      shell::parse_invocation(c.text, {});
      ADD_FAILURE() << "not refused";
    } catch (const shell::Refusal& refusal) {
      EXPECT_NE(std::string(refusal.what()).find(c.refusal), std::string::npos) << refusal.what();
    }
  }
}

// A handler that cannot be copied into its task, as when memory runs out or
// the handler's state cannot be duplicated: the dispatch itself throws.
template <class E>
struct FailsToStart {
  explicit FailsToStart(E thrown) : error(std::move(thrown)) {}
  FailsToStart(FailsToStart&&) noexcept = default;
  FailsToStart(const FailsToStart& other) : error(other.error) { throw other.error; }
  shell::Outgoing operator()(shell::App&, const shell::Args&) const { return nullptr; }
  E error;
};

// A shell with one command, `count`, that counts its runs, and commands whose
// dispatch throws.
class ReceiveTest : public ::testing::Test {
 protected:
  ShellHarness& harness() {
    if (!harness_) {
      harness_ =
          std::make_unique<ShellHarness>(testing::test_config(), [this](shell::Builder& builder) {
            shell::CommandList commands;
            commands.emplace_back("count", [this](shell::App&, const shell::Args&) {
              ++runs_;
              return shell::Outgoing(nullptr);
            });
            commands.emplace_back("throw_error",
                                  FailsToStart(std::runtime_error("dispatch failed")));
            commands.emplace_back("throw_system_error",
                                  FailsToStart(std::system_error(std::make_error_code(
                                      std::errc::resource_unavailable_try_again))));
            commands.emplace_back("throw_int", FailsToStart(7));
            builder.commands(std::move(commands));
          });
    }
    return *harness_;
  }

  testing::IsolatedHome home_;
  std::atomic<int> runs_{0};
  std::unique_ptr<ShellHarness> harness_;
};

TEST_F(ReceiveTest, ACallThatCannotBeReadRunsNothingAndTheShellGoesOn) {
  const std::string calls[] = {
      nested_call(100000),
      R"({"cmd": "count"})"s + '\0' + R"({"cmd": "count"})",
      "not json",
  };
  for (const std::string& text : calls) {
    const auto result = harness().send(text);
    EXPECT_FALSE(result.ok);
    ASSERT_TRUE(result.value.is_string()) << result.text;
    EXPECT_TRUE(result.value.get<std::string>().starts_with("the call could not be read: "))
        << result.value;
  }
  EXPECT_EQ(runs_, 0);
  EXPECT_TRUE(harness().send(nested_call(deepest_fitting)).ok);
  EXPECT_EQ(runs_, 1);
}

TEST_F(ReceiveTest, ADispatchThatThrowsIsAnsweredWithARefusalText) {
  for (const std::string name : {"throw_error", "throw_system_error", "throw_int"}) {
    const auto result = harness().send(R"({"cmd": ")" + name + R"("})");
    EXPECT_FALSE(result.ok) << name;
    EXPECT_EQ(result.value, "the call could not be handled") << name;
  }
  EXPECT_TRUE(harness().send(R"({"cmd": "count"})").ok);
}

// What the log holds after `write` ran with the logger installed.
template <class F>
std::string logged_while(F&& write) {
  testing::TempDir dir;
  log::init(dir.path());
  write();
  log::shutdown();
  std::ifstream in(dir.path() / log::file_name);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(Answer, AnUnexpectedFailureIsAnsweredAndLoggedByItsKindOnly) {
  struct Case {
    std::string name;
    std::function<shell::Outgoing()> body;
    std::string logged;  // follows "a command failed unexpectedly: "
    std::string secret;  // what the exception's own text quotes
  };
  const Case cases[] = {
      {"a file-system error",
       []() -> shell::Outgoing {
         throw std::filesystem::filesystem_error(
             "cannot open", "/home/someone/private/default.db",
             std::make_error_code(std::errc::permission_denied));
       },
       "Io { kind: generic, code: 13, message: Permission denied }", "/home/someone"},
      {"a parser error",
       []() -> shell::Outgoing { return shell::Outgoing::parse(R"({"password": "hunter2)"); },
       "[json.exception.parse_error.101] parse error at line 1", "hunter2"},
      {"an exception of no standard kind", []() -> shell::Outgoing { throw 7; },
       "an exception of unknown kind", "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<std::pair<bool, shell::Outgoing>> answered;
    const std::string log = logged_while([&] {
      shell::answer(
          [&](bool ok, shell::Answer value) {
            answered.emplace(ok, std::get<shell::Outgoing>(std::move(value)));
          },
          c.body);
    });
    ASSERT_TRUE(answered);
    EXPECT_FALSE(answered->first);
    EXPECT_EQ(answered->second, "the command failed unexpectedly");
    EXPECT_NE(log.find("[ERROR][quillbay::shell] a command failed unexpectedly: " + c.logged),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find(c.secret), std::string::npos) << log;
  }
}

// An answer that cannot be sent, as when a large one finds no memory, is
// followed by a short text: no call stays unanswered, and nothing leaves
// the call's thread.
TEST(Answer, AnAnswerThatCannotBeSentIsFollowedByAShortText) {
  struct Case {
    std::string name;
    std::function<shell::Answer()> body;
  };
  const Case cases[] = {
      {"a value", [] { return shell::Answer(shell::JsonText{"[1]"}); }},
      {"an application error",
       []() -> shell::Answer { throw new_app_error("download/sqlite-failed", "the test's"); }},
      {"a refusal", []() -> shell::Answer { throw shell::Refusal("not here"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<bool, std::string>> sent;
    bool first = true;
    logged_while([&] {
      shell::answer(
          [&](bool ok, shell::Answer answer) {
            if (std::exchange(first, false)) throw std::bad_alloc();
            sent.emplace_back(ok, shell::json_text(std::move(answer)));
          },
          c.body);
    });
    EXPECT_EQ(sent, (std::vector<std::pair<bool, std::string>>{
                        {false, R"("the command failed unexpectedly")"}}));
  }
}

}  // namespace
}  // namespace quillbay
