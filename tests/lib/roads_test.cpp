// The application process on the loopback host against the fake services
// program: the sign-ins and the tenant list as the page drives them.
#include <gtest/gtest.h>

#include "support/page_session.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// Each test gets its own fake services, host process and empty home folder, so no sign-in carries
// over from one test to the next.
class Roads : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host can't start first: the fakes print one line of JSON with their settings, and that
    // line becomes part of the host's environment. Without it the test stops here and shows what
    // the fakes wrote to standard error.
    const auto line = fakes_.wait_for_line("{", 20s);
    ASSERT_TRUE(line) << fakes_.standard_error();
    auto env = testing::private_home(dir_.path());
    const auto settings = nlohmann::json::parse(*line);
    // Each key is taken as the name of an environment variable, and each value must be a JSON
    // string, since get<std::string>() throws on any other type.
    for (auto it = settings.begin(); it != settings.end(); ++it)
      env[it.key()] = it.value().get<std::string>();
    host_ = std::make_unique<ChildProcess>(QUILLBAY_TEST_HOST, std::vector<std::string>{}, env);
    const auto address = testing::wait_listening(*host_, 20s);
    ASSERT_TRUE(address) << host_->standard_error();
    page_ = std::make_unique<testing::PageSession>(*address);
  }

  // Gives the answer as unparsed text, for checks that call() can't serve: nlohmann::json sorts
  // object keys, so their order is lost once parsed.
  std::string call_text(const std::string& cmd,
                        const nlohmann::json& args = nlohmann::json::object()) {
    return page_->call_text(cmd, args);
  }
  nlohmann::json call(const std::string& cmd,
                      const nlohmann::json& args = nlohmann::json::object()) {
    return page_->call(cmd, args);
  }

  // The order matters at the end of a test. Members go in reverse, so the page session ends before
  // the host, the host before the fakes it talks to, and the folder goes last.
  testing::TempDir dir_;
  ChildProcess fakes_{QUILLBAY_FAKE_SERVICES, {}, {}};
  std::unique_ptr<ChildProcess> host_;
  std::unique_ptr<testing::PageSession> page_;
};

// The steps build on each other. A right password leads only to "otp", and a wrong code leaves
// that step open, because the right code is still accepted after it.
TEST_F(Roads, SignInWithOneTimeCodeThenTenants) {
  EXPECT_EQ(call("abaninja_is_signed_in"), (nlohmann::json{{"ok", false}}));
  EXPECT_EQ(call("abaninja_sign_in", {{"username", "demo@example.com"}, {"password", "wrong"}}),
            (nlohmann::json{{"err", {{"code", "abaninja/login-invalid"}}}}));
  EXPECT_EQ(
      call("abaninja_sign_in", {{"username", "demo@example.com"}, {"password", "demo-password"}}),
      (nlohmann::json{{"ok", "otp"}}));
  EXPECT_EQ(call("abaninja_otp", {{"otp", "000000"}})["err"]["code"], "abaninja/otp-invalid");
  EXPECT_EQ(call("abaninja_otp", {{"otp", "123456"}}), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(call("abaninja_is_signed_in"), (nlohmann::json{{"ok", true}}));

  const std::string text = call_text("abaninja_tenants", {{"withLogos", nullptr}});
  // ordered_json keeps the keys as they stand in the text, which the comparison below needs.
  const auto tenants = nlohmann::ordered_json::parse(text);
  ASSERT_TRUE(tenants.contains("ok")) << text;
  ASSERT_EQ(tenants["ok"].size(), 1u) << text;
  EXPECT_EQ(tenants["ok"][0]["name"], "Muster AG");
  EXPECT_EQ(tenants["ok"][0]["language"], 1);
  // A tenant's keys reach the page in their fixed order, not sorted.
  std::vector<std::string> keys;
  for (const auto& [key, value] : tenants["ok"][0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"uuid", "name", "initials", "initials_color", "logo",
                                            "language"}))
      << text;
}

// After the sign-out a silent sign-in answers false, so the accepted token must no longer be
// usable.
TEST_F(Roads, SwidocTokenIsProbedBeforeItIsAccepted) {
  EXPECT_EQ(call("swidoc_sign_in", {{"token", "not-the-token"}})["err"]["code"],
            "swidoc/token-invalid");
  EXPECT_EQ(call("swidoc_sign_in", {{"token", "demo-swidoc-token"}}),
            (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(call("swidoc_sign_out"), (nlohmann::json{{"ok", nullptr}}));
  EXPECT_EQ(call("swidoc_silent_sign_in"), (nlohmann::json{{"ok", false}}));
}

}  // namespace
}  // namespace quillbay
