// Calls as the page makes them, through the real shell: the command table,
// argument decoding, the two kinds of rejection, permissions and concurrency.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "domain/app_error.h"
#include "shell/commands.h"
#include "shell/plugins/log_plugin.h"
#include "shell/plugins/sql_plugin.h"
#include "sqlite/schema.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using testing::ShellHarness;

// Only a handler that answers the ordered reply type can be registered: a
// key-sorted JSON value would lose a record's key order on its way out.
using OrderedHandler = shell::Outgoing (*)(shell::App&, const shell::Args&);
using SortedHandler = nlohmann::json (*)(shell::App&, const shell::Args&);
using TextHandler = std::string (*)(shell::App&, const shell::Args&);
static_assert(std::is_constructible_v<shell::Command, std::string, OrderedHandler>);
static_assert(!std::is_constructible_v<shell::Command, std::string, SortedHandler>);
// Outgoing converts implicitly from a string, as the slow handler's return shows, so a constructor
// that took any callable with a convertible result would let this handler through.
static_assert(!std::is_constructible_v<shell::Command, std::string, TextHandler>);

// A one-way latch: once released it stays open, so a wait that starts after the release returns at
// once.
struct Gate {
  std::mutex mutex;
  std::condition_variable opened;
  bool open = false;
  void release() {
    // The flag changes under the mutex; otherwise a waiter that has just seen it false, but is not
    // yet asleep, could miss the notification.
    std::lock_guard lock(mutex);
    open = true;
    opened.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    // The predicate covers spurious wake-ups. The result is dropped, so after 20 seconds the
    // waiter goes on even if nobody released the gate.
    opened.wait_for(lock, std::chrono::seconds(20), [&] { return open; });
  }
};

// The constructor fills the command table, and the shell is built from it on the first use of
// harness(). A test therefore adds its own commands before its first call.
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest() {
    add("echo", [](shell::App&, const shell::Args& args) {
      return shell::Outgoing{{"text", args.text("text")}, {"id", args.u32("downloadId")}};
    });
    // The return type has to be written out: a body that only throws would be deduced as void,
    // which is no handler type.
    add("fail", [](shell::App&, const shell::Args&) -> shell::Outgoing {
      throw new_app_error("download/sqlite-failed", "x");
    });
    add("slow", [this](shell::App&, const shell::Args&) -> shell::Outgoing {
      gate_.wait();
      return "slow done";
    });
    add("fast", [](shell::App&, const shell::Args&) -> shell::Outgoing { return true; });
    add("count", [this](shell::App&, const shell::Args&) -> shell::Outgoing {
      ++body_runs_;
      return nullptr;
    });
  }

  ShellHarness& harness() {
    if (!harness_) {
      harness_ =
          std::make_unique<ShellHarness>(testing::test_config(), [this](shell::Builder& builder) {
            builder
                .plugin(std::make_unique<shell::SqlPlugin>("sqlite:default.db",
                                                           sqlite::app_migrations()))
                .plugin(std::make_unique<shell::LogPlugin>())
                .commands(table_);
          });
    }
    return *harness_;
  }

  ~DispatchTest() override {
    // Opened first, because a test that stopped at a failed assertion may leave the slow handler
    // waiting, and it would hold its thread until the gate times out.
    gate_.release();
    // The handlers capture this fixture, so the shell goes while the gate and the counter they use
    // still exist.
    harness_.reset();
  }

  template <class F>
  void add(std::string name, F handler) {
    table_.emplace_back(std::move(name), std::move(handler));
  }

  testing::IsolatedHome home_;
  shell::CommandList table_;
  Gate gate_;
  // Atomic because handlers can run on another thread than the test that reads the count.
  std::atomic<int> body_runs_{0};
  std::unique_ptr<ShellHarness> harness_;
};

TEST_F(DispatchTest, AnswersWithTheHandlersValue) {
  const auto result = harness().call("echo", {{"text", "hi"}, {"downloadId", 7}, {"extra", 1}});
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(result.value, (nlohmann::json{{"text", "hi"}, {"id", 7}}));
}

TEST_F(DispatchTest, ResultsAndEventsKeepTheirKeyOrder) {
  add("ordered", [](shell::App& app, const shell::Args&) {
    shell::Outgoing record = shell::Outgoing::object();
    record["uuid"] = "u";
    record["name"] = "n";
    record["initials_color"] = nullptr;
    app.emit("download_done", record);
    return record;
  });
  const auto result = harness().call("ordered");
  // The raw text is compared because a key-sorted value would hide the order: it would give
  // initials_color, name, uuid.
  EXPECT_EQ(result.text, R"({"uuid":"u","name":"n","initials_color":null})");
  // The event may arrive after the answer, so this polls for it, up to 100 times 10 ms, about a
  // second.
  for (int i = 0; i < 100 && harness().event_texts().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(harness().event_texts().size(), 1u);
  EXPECT_EQ(harness().event_texts()[0].second, result.text);
}

TEST_F(DispatchTest, UnknownNamesAreRefusedWithTextNamingTheCommand) {
  // Names match exactly, with no case folding or trimming. The empty name is refused too, with two
  // spaces in a row in the expected text.
  for (const std::string name : {"ECHO", "echo ", "echo2", "", "plugin:nothing", "plugin:sql"}) {
    const auto result = harness().call(name);
    EXPECT_FALSE(result.ok) << name;
    ASSERT_TRUE(result.value.is_string()) << name;
    EXPECT_NE(result.value.get<std::string>().find("command " + name + " not found"),
              std::string::npos)
        << result.value;
  }
}

TEST_F(DispatchTest, UndecodableArgumentsAreRefusedBeforeTheBodyRuns) {
  struct Case {
    nlohmann::json args;
    std::string key;
    std::string error;
  };
  // 4294967296 is 2^32, one above the largest u32. It and -1 are integers out of range, hence
  // "invalid value", while a string or a fraction is an "invalid type".
  const Case cases[] = {
      {{{"downloadId", "7"}}, "downloadId", "invalid type: string, expected u32"},
      {nlohmann::json::object(), "downloadId", "missing field `downloadId`"},
      {{{"downloadId", -1}}, "downloadId", "invalid value"},
      {{{"downloadId", 4294967296}}, "downloadId", "invalid value"},
      {{{"downloadId", 1.5}}, "downloadId", "invalid type"},
  };
  add("retry", [this](shell::App&, const shell::Args& args) -> shell::Outgoing {
    // Decoding happens inside the handler and throws on a bad argument, so the increment below is
    // reached only when the argument decoded.
    args.u32("downloadId");
    ++body_runs_;
    return nullptr;
  });
  for (const Case& c : cases) {
    const auto result = harness().call("retry", c.args);
    EXPECT_FALSE(result.ok);
    ASSERT_TRUE(result.value.is_string()) << c.args;
    const std::string text = result.value;
    EXPECT_NE(text.find("`" + c.key + "`"), std::string::npos) << text;
    EXPECT_NE(text.find("`retry`"), std::string::npos) << text;
    EXPECT_NE(text.find(c.error), std::string::npos) << text;
  }
  EXPECT_EQ(body_runs_, 0);
}

TEST_F(DispatchTest, AnApplicationErrorRejectsWithItsCodeOnly) {
  const auto result = harness().call("fail");
  EXPECT_FALSE(result.ok);
  // The whole value is compared, so the error's other text, "x", must not reach the page. The
  // refusals in the other tests are plain strings instead of an object.
  EXPECT_EQ(result.value, (nlohmann::json{{"code", "download/sqlite-failed"}}));
}

TEST_F(DispatchTest, ASlowCommandDoesNotDelayAnother) {
  // Returns while the handler is still blocked on the gate. If calls ran one after another, the
  // fast one would come back only after the gate's timeout, and the check for a missing slow
  // result would then fail instead of the test hanging.
  auto slow = harness().start_call("slow", nlohmann::json::object());
  const auto fast = harness().call("fast");
  EXPECT_TRUE(fast.ok);
  EXPECT_FALSE(slow->result.has_value());  // still blocked: the fast one did not wait for it
  gate_.release();
  const auto done = slow->wait(std::chrono::seconds(20));
  ASSERT_TRUE(done.has_value());
  EXPECT_EQ(done->value, "slow done");
}

TEST_F(DispatchTest, PluginCommandsOutsideThePermissionsAreRefused) {
  for (const std::string cmd : {"plugin:sql|load", "plugin:sql|close", "plugin:fs|write_file",
                                "plugin:shell|execute", "plugin:opener|open_anything"}) {
    // The database named is the one the fixture registers, so a wrong name cannot be what gets the
    // sql commands refused.
    const auto result = harness().call(cmd, {{"db", "sqlite:default.db"}});
    EXPECT_FALSE(result.ok) << cmd;
    ASSERT_TRUE(result.value.is_string()) << cmd;
    EXPECT_NE(result.value.get<std::string>().find("not allowed"), std::string::npos)
        << result.value;
  }
}

TEST_F(DispatchTest, PermittedCommandsAPluginDoesNotOfferAreRefused) {
  const auto result = harness().call("plugin:sql|close", {});
  EXPECT_FALSE(result.ok);
  const auto offered = harness().call("plugin:window|title", {});
  EXPECT_FALSE(offered.ok);
  EXPECT_TRUE(offered.value.is_string());
}

}  // namespace
}  // namespace quillbay
