#pragma once
// A Swidoc client against the fake Swidoc and the process's private keyring,
// with the log written to a temporary folder so that tests can read it.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "domain/app_error.h"
#include "fakes/fake_swidoc.h"
#include "lib/configuration.h"
#include "log/log.h"
#include "platform/credentials/secret_service_store.h"
#include "support/private_keyring.h"
#include "support/shell_harness.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::testing {

inline constexpr const char* good_token = "tok-good-4711";
inline constexpr const char* bad_token = "tok-bad-0815";

// Short time-outs, so that an answer that never comes ends a test quickly.
// (libcurl measures a stall over the last seconds of the transfer: just
// after an upload it sees the upload's speed, hence the limit on the whole.)
inline net::HttpClientOptions quick_http_options() {
  net::HttpClientOptions options;
  options.connect_timeout = std::chrono::seconds(2);
  options.stall_timeout = std::chrono::seconds(1);
  options.total_timeout = std::chrono::seconds(3);
  return options;
}

// The code of the AppError that `body` throws; "none" when it throws none.
inline std::string error_code(const std::function<void()>& body) {
  try {
    body();
  } catch (const AppError& error) {
    return error.code();
  }
  return "none";
}

class SwidocFixture : public ::testing::Test {
 protected:
  SwidocFixture() {
    log::init(logs_.path());
    fake_.accept_token(good_token);
    store_->remove();
  }

  ~SwidocFixture() override {
    fake_.stop();
    log::shutdown();
  }

  // No token, whatever was asked, reaches the log (analytics gets the same
  // messages: both come from new_app_error).
  void TearDown() override {
    const std::string text = log_text();
    for (const char* token : {good_token, bad_token}) {
      EXPECT_EQ(text.find(token), std::string::npos) << text;
    }
  }

  // The state after a start of the application.
  swidoc::SwidocState restarted() const {
    return swidoc::SwidocState(fake_.base_url(), store_, quick_http_options());
  }

  std::string log_text() const {
    std::ifstream in(logs_.path() / log::file_name);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }

  std::optional<std::string> stored_token() const {
    return keyring_.secret_tool_lookup(std::string(lib::identifier), "swidoc");
  }

  TempDir logs_;
  PrivateKeyring& keyring_ = process_keyring();
  fakes::FakeSwidoc fake_;
  int port_ = fake_.start();
  std::shared_ptr<platform::credentials::CredentialStore> store_ =
      std::make_shared<platform::credentials::SecretServiceStore>(
          swidoc::swidoc_credential_entry(lib::identifier, lib::product_name));
  swidoc::SwidocState state_ = restarted();
};

}  // namespace quillbay::testing
