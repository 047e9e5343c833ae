#pragma once
// What the web-API client's tests share: the fake API, a client pointed at
// it with a token source of our own, and the log of each test.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "abaninja/api/aba_client.h"
#include "domain/app_error.h"
#include "fakes/fake_abaninja_api.h"
#include "log/log.h"
#include "oauth/token_source.h"
#include "support/app_error_of.h"
#include "support/temp_dir.h"

namespace quillbay::abaninja::api::testing {

// Hands out one token, or fails as a signed-out OAuth client does.
class ScriptedTokens : public oauth::TokenSource {
 public:
  std::string access_token() override {
    ++calls;
    if (signed_out) throw new_app_error("abaninja/login-required", "User is not signed in");
    return token;
  }
  std::string token{fakes::FakeAbaninjaApi::default_token};
  std::atomic<bool> signed_out{false};
  std::atomic<int> calls{0};
};

using quillbay::testing::app_error_of;

inline domain::Date ymd(int year, unsigned month, unsigned day) {
  return domain::Date{std::chrono::year(year), std::chrono::month(month), std::chrono::day(day)};
}

// One fake API and one client per test; the log goes to a folder of its own.
class ApiTest : public ::testing::Test {
 protected:
  static constexpr const char* tenant = "7d1c3a52-0a4e-4c1e-9d7e-5b3f2a1c0e99";

  ApiTest() {
    log::init(log_dir_.path());
    endpoints_ = fake.start();
    fake.add_account(fakes::FakeAbaninjaApi::tenant(tenant, "Muster AG", "de-CH"));
  }
  ~ApiTest() override {
    fake.stop();
    log::shutdown();
  }

  AbaClient client() const {
    net::HttpClientOptions options;
    options.total_timeout = std::chrono::seconds(20);  // a broken test ends, never hangs
    return AbaClient(tokens, endpoints_.api_base, options);
  }
  const std::string& api_base() const { return endpoints_.api_base; }

  std::string log_text() const {
    std::ifstream file(log_dir_.path() / log::file_name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  fakes::FakeAbaninjaApi fake;
  std::shared_ptr<ScriptedTokens> tokens = std::make_shared<ScriptedTokens>();

 private:
  quillbay::testing::TempDir log_dir_;
  fakes::FakeAbaninjaEndpoints endpoints_;
};

}  // namespace quillbay::abaninja::api::testing
