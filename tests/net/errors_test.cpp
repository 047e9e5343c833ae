/*
 * Checks how a failure inside a wrapped call becomes an application error, and what the log says
 * about it. Each test runs a failing callable through or_network_error or or_app_error with a
 * caller's code, catches the resulting AppError with app_error_of and compares its code. A request
 * that got no answer turns into "shared/network-issues", while other failures keep the caller's
 * code and an AppError passes through as it is. Most tests then read the log back, to see that it
 * holds the cause but none of the private parts of the request or answer.
 */
#include "net/errors.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "log/log.h"
#include "net/test_server.h"
#include "net/url.h"
#include "support/app_error_of.h"
#include "support/temp_dir.h"

namespace quillbay::net {
namespace {

// Installs the log in a temporary folder for one test and reads it back.
class LoggedTest : public ::testing::Test {
 protected:
  // Opened after dir_ is built and shut down before dir_ is destroyed, so the log file always has
  // its folder.
  LoggedTest() { log::init(dir_.path()); }
  ~LoggedTest() override { log::shutdown(); }
  std::string log_text() const {
    std::ifstream file(dir_.path() / log::file_name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

 private:
  quillbay::testing::TempDir dir_;
};

using quillbay::testing::app_error_of;

using NetworkRuleTest = LoggedTest;

// The refused connection replaces the caller's "abaninja/login-failed", so the log line stands
// under "shared" too. Curl's code 7 means that it could not connect.
TEST_F(NetworkRuleTest, ARefusedConnectionIsANetworkIssueAndNeverLogsTheUrl) {
  // Host, path and query each hold a word that is searched for in the log below, so a leak of any
  // one of them shows.
  const std::string url = "http://127.0.0.1:" + std::to_string(testing::refused_port()) +
                          "/realms/common/auth?code_challenge=secret-challenge";
  const AppError error = app_error_of([&] {
    or_network_error("abaninja/login-failed", [&] {
      return HttpClient().send({Method::Get, url, {}, std::nullopt});
    });
  });

  EXPECT_EQ(error.code(), "shared/network-issues");
  const std::string logged = log_text();
  EXPECT_NE(
      logged.find("[ERROR][quillbay::shared] network-issues: HttpError { kind: Request, curl: 7"),
      std::string::npos)
      << logged;
  EXPECT_EQ(logged.find("127.0.0.1"), std::string::npos);
  EXPECT_EQ(logged.find("realms"), std::string::npos);
  EXPECT_EQ(logged.find("secret"), std::string::npos);
}

// The client hands a 500 back as a normal response; the error arises only when status_error is
// thrown inside the wrapped call.
TEST_F(NetworkRuleTest, ARejectedStatusKeepsTheCallersCodeAndNamesStatusAndPathOnly) {
  testing::TestServer server;
  server.server.Get("/documents/7.pdf", [](const httplib::Request&, httplib::Response& response) {
    response.status = 500;
    response.set_header("Set-Cookie", "sid=secret-cookie");
    response.set_content("secret-body", "text/plain");
  });
  const HttpClient client;
  const AppError error = app_error_of([&] {
    or_network_error("download/fetch-failed", [&] {
      const Response response =
          client.send({Method::Get,
                       server.url("/documents/7.pdf?token=secret-token#secret-fragment"),
                       {{"Authorization", "Bearer secret-bearer"}},
                       std::nullopt});
      if (response.status != 200) throw status_error("download/fetch-failed", response);
    });
  });

  EXPECT_EQ(error.code(), "download/fetch-failed");
  const std::string logged = log_text();
  // The logged address ends at the path: "?token=secret-token" and "#secret-fragment" are cut off.
  EXPECT_NE(logged.find("[quillbay::download] fetch-failed: Response { status: 500, url: \"" +
                        server.url("/documents/7.pdf") + "\" }"),
            std::string::npos)
      << logged;
  // The cookie, body, token, fragment and bearer value all contain "secret", so this one search
  // covers the five.
  EXPECT_EQ(logged.find("secret"), std::string::npos) << logged;
}

// Status and curl code are the same in each case, so the kind alone decides. Even curl's time-out
// code 28 doesn't make a Body failure a network issue.
TEST_F(NetworkRuleTest, OnlyTheRequestKindBecomesANetworkIssue) {
  const std::vector<std::pair<HttpErrorKind, std::string>> cases{
      {HttpErrorKind::Request, "shared/network-issues"},
      {HttpErrorKind::Builder, "swidoc/upload-failed"},
      {HttpErrorKind::Redirect, "swidoc/upload-failed"},
      {HttpErrorKind::Status, "swidoc/upload-failed"},
      {HttpErrorKind::Body, "swidoc/upload-failed"},
      {HttpErrorKind::Decode, "swidoc/upload-failed"},
  };
  for (const auto& [kind, code] : cases) {
    const AppError error = app_error_of([kind = kind] {
      or_network_error("swidoc/upload-failed", [&]() -> int {
        throw HttpError({kind, 502, 28, std::nullopt});
      });
    });
    EXPECT_EQ(error.code(), code) << kind_name(kind);
  }
  // The whole log of the loop is searched, and the line for the Body case must be in it with
  // curl's own text for code 28.
  EXPECT_NE(
      log_text().find(
          "upload-failed: HttpError { kind: Body, status: 502, curl: 28 (Timeout was reached) }"),
      std::string::npos);
}

// The answer has begun when the stall is noticed, so this counts as a broken body and not as a
// missing answer. The time-out of one second keeps the test short.
TEST_F(NetworkRuleTest, AStalledBodyKeepsTheCallersCode) {
  testing::TestServer server;
  server.server.Get("/stall", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content_provider(10, "application/json",
                                  [&](std::size_t, std::size_t, httplib::DataSink&) {
                                    server.hold();
                                    return false;
                                  });
  });
  HttpClientOptions options;
  options.stall_timeout = std::chrono::seconds(1);
  const AppError error = app_error_of([&] {
    or_network_error("abaninja/get-tenants-failed", [&] {
      return HttpClient(options).send({Method::Get, server.url("/stall"), {}, std::nullopt});
    });
  });
  EXPECT_EQ(error.code(), "abaninja/get-tenants-failed");
}

// Four failures that are not HTTP errors: a JSON parse error, an AppError thrown inside, a broken
// escape and a URL without scheme and host. In the second the inner "abaninja/login-required" must
// win over the caller's "abaninja/login-failed".
TEST_F(NetworkRuleTest, OtherFailuresKeepTheCallersCodeAndAppErrorsPassUnchanged) {
  EXPECT_EQ(app_error_of([] {
              or_network_error("abaninja/get-tenants-failed",
                               [] { return nlohmann::json::parse("<html>"); });
            }).code(),
            "abaninja/get-tenants-failed");
  EXPECT_EQ(app_error_of([] {
              or_network_error("abaninja/login-failed", []() -> int {
                throw new_app_error("abaninja/login-required", "User is not signed in");
              });
            }).code(),
            "abaninja/login-required");
  EXPECT_EQ(app_error_of([] {
              or_app_error("abaninja/login-failed", [] { return form_decode("code=%zz"); });
            }).code(),
            "abaninja/login-failed");
  EXPECT_EQ(app_error_of([] {
              or_app_error("abaninja/login-failed", [] { return Url::parse("/oauthcb#code=1"); });
            }).code(),
            "abaninja/login-failed");
  // The text that failed to parse came from the other side, so it must not be quoted in the log.
  EXPECT_EQ(log_text().find("<html>"), std::string::npos);
}

}  // namespace
}  // namespace quillbay::net
