// The application process on the loopback host against the fake services
// program: the sign-ins and the tenant list as the page drives them.
#include <gtest/gtest.h>
#include <httplib.h>

#include "support/process.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

class Roads : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto line = fakes_.wait_for_line("{", 20s);
    ASSERT_TRUE(line) << fakes_.standard_error();
    std::map<std::string, std::string> env = {
        {"HOME", dir_.path().string()},
        {"XDG_CONFIG_HOME", (dir_.path() / "config").string()},
        {"XDG_DATA_HOME", (dir_.path() / "data").string()},
        {"XDG_RUNTIME_DIR", (dir_.path() / "run").string()},
        // No credential store here: the Swidoc sign-in holds for this run only.
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_.path() / "no-bus").string()},
    };
    const auto settings = nlohmann::json::parse(*line);
    for (auto it = settings.begin(); it != settings.end(); ++it)
      env[it.key()] = it.value().get<std::string>();
    host_ = std::make_unique<ChildProcess>(QUILLBAY_TEST_HOST, std::vector<std::string>{}, env);
    const auto address =
        testing::parse_listening_line(host_->wait_for_line("listening ", 20s).value_or(""));
    ASSERT_TRUE(address) << host_->standard_error();
    client_ = std::make_unique<httplib::Client>("127.0.0.1", address->port);
    client_->set_read_timeout(60, 0);
    const auto page = client_->Get(("/?token=" + address->token).c_str());
    ASSERT_TRUE(page);
    const std::string cookie = page->get_header_value("Set-Cookie");
    cookie_ = cookie.substr(0, cookie.find(';'));
  }

  // The reply's text as the page receives it.
  std::string call_text(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    const auto answer =
        client_->Post("/ipc", {{"Cookie", cookie_}},
                      nlohmann::json{{"cmd", cmd}, {"args", args}}.dump(), "application/json");
    return answer ? answer->body : R"({"transport":"failed"})";
  }

  nlohmann::json call(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    return nlohmann::json::parse(call_text(cmd, std::move(args)));
  }

  testing::TempDir dir_;
  ChildProcess fakes_{QUILLBAY_FAKE_SERVICES, {}, {}};
  std::unique_ptr<ChildProcess> host_;
  std::unique_ptr<httplib::Client> client_;
  std::string cookie_;
};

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
