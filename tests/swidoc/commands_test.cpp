// The three commands as the page calls them, through the real shell.
#include "swidoc/commands.h"

#include "swidoc/sign_in.h"
#include "swidoc/support.h"

namespace quillbay {
namespace {

using testing::bad_token;
using testing::good_token;

// home_ is declared before harness_ and the harness is built in the constructor body, so the
// application starts with the redirected folders already in place.
class SwidocCommands : public testing::SwidocFixture {
 protected:
  SwidocCommands() {
    harness_ = std::make_unique<testing::ShellHarness>(
        testing::test_config(), [this](shell::Builder& builder) {
          builder.manage(std::make_shared<swidoc::SwidocState>(state_))
              .commands(swidoc::swidoc_commands());
        });
  }
  // Ends the application thread first, while home_ and the fixture's state still exist.
  ~SwidocCommands() override { harness_.reset(); }

  testing::IsolatedHome home_;
  std::unique_ptr<testing::ShellHarness> harness_;
};

TEST_F(SwidocCommands, SignInSilentSignInAndSignOutAnswerAsThePageExpects) {
  // Nothing is stored yet, which answers false and is not an error.
  EXPECT_EQ(harness_->call("swidoc_silent_sign_in").value, false);

  const auto signed_in = harness_->call("swidoc_sign_in", {{"token", good_token}});
  EXPECT_TRUE(signed_in.ok);
  EXPECT_EQ(signed_in.value, nullptr);
  // The state registered with the shell shares its token with every copy.
  EXPECT_EQ(state_.current_token(), good_token);
  EXPECT_EQ(stored_token(), good_token);

  const auto refused = harness_->call("swidoc_sign_in", {{"token", bad_token}});
  EXPECT_FALSE(refused.ok);
  // The page gets the code alone, with no message or detail beside it.
  EXPECT_EQ(refused.value, (nlohmann::json{{"code", "swidoc/token-invalid"}}));

  // Clears the token in memory only, so the true below must come from the keyring.
  state_.set_token(std::nullopt);
  EXPECT_EQ(harness_->call("swidoc_silent_sign_in").value, true);
  EXPECT_EQ(state_.current_token(), good_token);

  const auto signed_out = harness_->call("swidoc_sign_out");
  EXPECT_TRUE(signed_out.ok);
  EXPECT_EQ(signed_out.value, nullptr);
  EXPECT_EQ(stored_token(), std::nullopt);
  // A second sign-out finds nothing to remove and still answers null.
  EXPECT_EQ(harness_->call("swidoc_sign_out").value, nullptr);
}

TEST_F(SwidocCommands, ASignInWithoutATokenTextIsRefusedByTheShell) {
  // One call lacks the token and the other gives a number.
  for (const nlohmann::json& args : {nlohmann::json::object(), nlohmann::json{{"token", 42}}}) {
    const auto result = harness_->call("swidoc_sign_in", args);
    EXPECT_FALSE(result.ok);
    ASSERT_TRUE(result.value.is_string()) << result.value;
    EXPECT_NE(result.value.get<std::string>().find("token"), std::string::npos) << result.value;
  }
  // Both were turned away before a probe went out.
  EXPECT_TRUE(fake_.requests().empty());
}

}  // namespace
}  // namespace quillbay
