#pragma once
// What the sign-in tests share: the fake identity provider with two accounts,
// the sign-in state pointed at it with short time-outs, a recorded pause and
// a clock of the test's own.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "abaninja/login/abaninja_state.h"
#include "abaninja/login/login_settings.h"
#include "abaninja/login/sign_in.h"
#include "fakes/fake_abaninja_idp.h"
#include "fakes/served.h"
#include "oauth/support.h"
#include "shell/state.h"

namespace quillbay::abaninja::login::testing {

using quillbay::testing::app_error_of;
using std::chrono::milliseconds;
using std::chrono::seconds;

inline constexpr const char* web_base = "http://127.0.0.1:9";
inline constexpr const char* api_base = "http://127.0.0.1:9";
inline constexpr const char* browser_agent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/142.0.0.0 Safari/537.36";

// Answers every request and counts them: a place where nothing may arrive.
class Elsewhere {
 public:
  Elsewhere() {
    served_.server().Get(".*", [this](const auto&, auto& res) { hit(res); });
    served_.server().Post(".*", [this](const auto&, auto& res) { hit(res); });
    port_ = served_.start("127.0.0.1", 0);
  }
  std::string base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int hits() const { return hits_; }

 private:
  void hit(httplib::Response& res) {
    ++hits_;
    res.set_content("<form action=\"/x\"><input id=\"otp\"></form>", "text/html");
  }
  std::atomic<int> hits_{0};
  fakes::Served served_{"the place where nothing may arrive"};
  int port_ = 0;
};

struct Pause {
  milliseconds length;
  std::size_t requests_before;  // how many requests the provider had seen by then
};

class SignInTest : public ::testing::Test {
 protected:
  static constexpr const char* anna = "anna@muster.ch";
  static constexpr const char* anna_password = "Geheim-123";
  static constexpr const char* otto = "otto@muster.ch";
  static constexpr const char* otto_password = "Pass wort&=\xc3\xa4+%";
  static constexpr const char* otto_code = "482913";

  SignInTest() : idp(fakes::abaninja_registration(web_base, api_base)) {
    idp.start();
    idp.add_account({anna, anna_password, std::nullopt});
    idp.add_account({otto, otto_password, otto_code});
  }

  LoginSettings settings(milliseconds request_timeout = milliseconds(400)) {
    LoginSettings settings;
    settings.idp_base = idp.base_url();
    settings.web_base = web_base;
    settings.api_base = api_base;
    settings.connect_timeout = milliseconds(400);
    settings.stall_timeout = seconds(1);
    settings.request_timeout = request_timeout;
    settings.pause = [this](milliseconds length) {
      std::lock_guard lock(pauses_mutex_);
      pauses_.push_back({length, idp.requests().size()});
    };
    settings.clock = clock.clock();
    return settings;
  }

  shell::Mutexed<AbaninjaState>& state() {
    if (!state_) state_ = std::make_unique<shell::Mutexed<AbaninjaState>>(settings(timeout_));
    return *state_;
  }
  void use_request_timeout(milliseconds timeout) { timeout_ = timeout; }

  SignInOutcome sign_in(const std::string& username, const std::string& password) {
    return abaninja_sign_in(state(), username, password);
  }
  std::string sign_in_error(const std::string& username, const std::string& password) {
    return app_error_of([&] { sign_in(username, password); }).code();
  }
  std::string otp_error(const std::string& otp) {
    return app_error_of([&] { abaninja_otp(state(), otp); }).code();
  }
  bool signed_in() { return abaninja_is_signed_in(state()); }
  // The OAuth client of the signed-in state; null when not signed in.
  const oauth::OAuthClient* oauth_client() {
    const auto guard = state().lock();
    return guard->signed_in() ? guard->signed_in()->oauth.get() : nullptr;
  }
  bool awaits_code() { return state().lock()->login_session() != nullptr; }

  std::vector<Pause> pauses() {
    std::lock_guard lock(pauses_mutex_);
    return pauses_;
  }

  void expect_no_problems() {
    for (const auto& problem : idp.problems()) ADD_FAILURE() << problem;
  }

  quillbay::testing::LogCapture log;
  quillbay::testing::ManualClock clock;
  fakes::FakeAbaninjaIdp idp;

 private:
  milliseconds timeout_{400};
  std::mutex pauses_mutex_;
  std::vector<Pause> pauses_;
  std::unique_ptr<shell::Mutexed<AbaninjaState>> state_;
};

}  // namespace quillbay::abaninja::login::testing
