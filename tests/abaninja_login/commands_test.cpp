// The sign-in commands as the page calls them, through the real shell.
#include "abaninja/commands.h"

#include <gtest/gtest.h>

#include "abaninja/login/abaninja_state.h"
#include "abaninja_login/support.h"
#include "support/shell_harness.h"

namespace quillbay::abaninja::login::testing {
namespace {

// Calls the commands by name with JSON arguments. The sign-in state is created here and handed to
// the shell, so one call's result shows only through later calls.
class LoginCommandsTest : public SignInTest {
 protected:
  LoginCommandsTest() {
    harness_ = std::make_unique<quillbay::testing::ShellHarness>(
        quillbay::testing::test_config(), [this](shell::Builder& builder) {
          builder.manage(std::make_shared<shell::Mutexed<AbaninjaState>>(settings()))
              .commands(abaninja_commands());
        });
  }
  // Ends the shell first, while home_ and the base's fake provider still exist.
  ~LoginCommandsTest() override { harness_.reset(); }

  quillbay::testing::CallResult call(const std::string& command, nlohmann::json args = {}) {
    // A call without arguments has JSON null here, which is replaced by an empty object so that
    // the command always receives an object.
    return harness_->call(command, args.is_null() ? nlohmann::json::object() : args);
  }

  // Declared before the harness, so it is destroyed after it.
  quillbay::testing::IsolatedHome home_;
  std::unique_ptr<quillbay::testing::ShellHarness> harness_;
};

TEST_F(LoginCommandsTest, SignInWithACodeAsThePageDoesIt) {
  EXPECT_EQ(call("abaninja_is_signed_in").value, false);

  const auto asked = call("abaninja_sign_in", {{"username", otto}, {"password", otto_password}});
  ASSERT_TRUE(asked.ok);
  EXPECT_EQ(asked.value, "otp");

  const auto refused = call("abaninja_otp", {{"otp", "999999"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.value, (nlohmann::json{{"code", "abaninja/otp-invalid"}}));

  // Accepted without a new abaninja_sign_in: the refused code has left the sign-in waiting for
  // another try.
  const auto accepted = call("abaninja_otp", {{"otp", otto_code}});
  ASSERT_TRUE(accepted.ok);
  EXPECT_TRUE(accepted.value.is_null());
  EXPECT_EQ(call("abaninja_is_signed_in").value, true);

  // This account needs no code, so one call completes it. It also shows that signing in is
  // possible while someone is already signed in.
  const auto done = call("abaninja_sign_in", {{"username", anna}, {"password", anna_password}});
  EXPECT_EQ(done.value, "done");
  expect_no_problems();
}

TEST_F(LoginCommandsTest, TheTenantsNeedACompletedSignIn) {
  const nlohmann::json login_required = {{"code", "abaninja/login-required"}};
  EXPECT_EQ(call("abaninja_tenants").value, login_required);

  // Stops halfway, waiting for the code. The state is no longer untouched, but the tenants must
  // still be refused as if nobody had signed in.
  ASSERT_EQ(call("abaninja_sign_in", {{"username", otto}, {"password", otto_password}}).value,
            "otp");
  EXPECT_EQ(call("abaninja_tenants", {{"withLogos", "."}}).value, login_required);
  EXPECT_TRUE(log.contains("login-required: Abaninja user is not signed in")) << log.text();
  expect_no_problems();
}

TEST_F(LoginCommandsTest, MissingArgumentsAreRefusedBeforeAnythingIsSent) {
  // One call lacks the password, one gives it as a number and one has no code at all.
  const std::pair<std::string, nlohmann::json> calls[] = {
      {"abaninja_sign_in", {{"username", anna}}},
      {"abaninja_sign_in", {{"username", anna}, {"password", 7}}},
      {"abaninja_otp", nlohmann::json::object()},
  };
  for (const auto& [command, args] : calls) {
    const auto result = call(command, args);
    EXPECT_FALSE(result.ok) << command;
    // An AppError would arrive as an object with a code, as in the tests above.
    EXPECT_TRUE(result.value.is_string()) << result.value;  // the shell's refusal, not an AppError
  }
  EXPECT_TRUE(idp.requests().empty());
}

}  // namespace
}  // namespace quillbay::abaninja::login::testing
