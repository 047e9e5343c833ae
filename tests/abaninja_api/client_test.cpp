#include <gtest/gtest.h>

#include "abaninja/api/aba_client.h"
#include "abaninja_api/support.h"

namespace quillbay::abaninja::api {
namespace {

using testing::ApiTest;
using testing::app_error_of;

using ClientTest = ApiTest;

constexpr const char* code = "abaninja/get-tenants-failed";

TEST_F(ClientTest, SendsTheBearerTokenAndAJsonContentTypeOnAGetWithoutBody) {
  const auto response =
      client().get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts", code);
  ASSERT_EQ(response.data.size(), 1u);
  EXPECT_EQ(response.data[0].name, "Muster AG");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].authorization, "Bearer " + tokens->token);
  EXPECT_EQ(requests[0].content_type, "application/json");
  EXPECT_EQ(requests[0].body, "");
  // The fake notes a violation for a request it refuses, so a wrong header would show here too.
  EXPECT_TRUE(fake.violations().empty());
}

TEST_F(ClientTest, AcceptsEvery2xxStatus) {
  fake.add_fault("/webapi/accounts", {.status = 201, .body = R"({"data": [], "extra": 1})"});
  EXPECT_TRUE(client()
                  .get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts", code)
                  .data.empty());
}

TEST_F(ClientTest, FailuresOfTheAnswerKeepTheCallersCode) {
  struct Case {
    const char* name;
    fakes::ApiFault fault;
  };
  // The 401 carries a body that would parse, so only its status can fail it; the "no data" body is
  // valid JSON, so only the missing key can.
  const Case cases[] = {
      {"401 with a JSON body", {.status = 401, .body = R"({"data": []})"}},
      {"404", {.status = 404}},
      {"500", {.status = 500}},
      {"not JSON", {.body = "<html>maintenance</html>"}},
      {"malformed JSON", {.malformed_json = true}},
      {"no data", {.body = R"({"meta": {"max_page": 1, "total_entries": 0}})"}},
      {"data repeated", {.duplicate_keys = true}},
      {"body cut off", {.cut_body = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear_faults();
    fakes::ApiFault fault = c.fault;
    // The fault answers a single request. A client that tried again would get the fake's normal
    // answer and no error, and the test would fail.
    fault.times = 1;
    fake.add_fault("/webapi/accounts", fault);
    EXPECT_EQ(app_error_of([&] {
                client().get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts", code);
              }).code(),
              code);
  }
}

TEST_F(ClientTest, AStatusFailureLogsStatusAndPathButNoQueryTokenOrBody) {
  fake.add_fault("/webapi/accounts", {.status = 403, .body = R"({"secret-body": 1})"});
  app_error_of([&] {
    client().get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts?session=secret-q",
                                              code);
  });
  const std::string logged = log_text();
  // The entry must be found first: with an empty log the absence checks below would pass for
  // nothing.
  EXPECT_NE(logged.find("get-tenants-failed"), std::string::npos) << logged;
  EXPECT_NE(logged.find("403"), std::string::npos) << logged;
  EXPECT_NE(logged.find("/webapi/accounts"), std::string::npos) << logged;
  for (const char* secret : {"secret-q", "secret-body", "fake-abaninja-access-token", "Bearer"}) {
    EXPECT_EQ(logged.find(secret), std::string::npos) << secret;
  }
}

TEST_F(ClientTest, NoAnswerAtAllIsANetworkIssue) {
  // Read before the stop, so that the address does not depend on a running fake.
  const std::string base = api_base();
  fake.stop();
  EXPECT_EQ(app_error_of([&] {
              client().get_json<std::vector<AbaTenant>>(base + "/webapi/accounts", code);
            }).code(),
            "shared/network-issues");
}

TEST_F(ClientTest, ATokenFailureIsReturnedUnchangedAndNothingIsSent) {
  tokens->signed_out = true;
  EXPECT_EQ(app_error_of([&] {
              client().get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts", code);
            }).code(),
            "abaninja/login-required");
  // The token is fetched before anything is sent, and its failure is not replaced by the caller's
  // code.
  EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ClientTest, AsksTheTokenSourceForEveryRequest) {
  // A refreshed token is picked up by the next request.
  fake.set_token_validator([](const std::string& token) { return token == "second"; });
  // One client serves both requests, so a token kept inside it would be noticed.
  const AbaClient aba = client();
  EXPECT_EQ(app_error_of([&] {
              aba.get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts", code);
            }).code(),
            code);
  tokens->token = "second";
  EXPECT_EQ(aba.get_json<std::vector<AbaTenant>>(api_base() + "/webapi/accounts", code).data.size(),
            1u);
  // One question per request: a refused token does not lead to a second question within the same
  // call.
  EXPECT_EQ(tokens->calls, 2);
}

TEST_F(ClientTest, PatchSendsItsBodyOnlyWhenGiven) {
  fake.add_fault("/x", {.status = 200, .body = R"({"data": "ok"})"});
  const AbaClient aba = client();
  aba.patch_json<std::string>(api_base() + "/x", code);
  aba.patch_json<std::string>(api_base() + "/x", code, R"({"a":1})");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "PATCH");
  EXPECT_EQ(requests[0].body, "");
  EXPECT_EQ(requests[1].body, R"({"a":1})");
  EXPECT_EQ(requests[1].content_type, "application/json");
}

TEST_F(ClientTest, EncodesEachPathSegmentAndLeavesRealIdsAlone) {
  const AbaClient aba = client();
  EXPECT_EQ(
      aba.url({"webapi", "accounts", "7d1c3a52-0a4e-4c1e-9d7e-5b3f2a1c0e99", "receipts", "1234"}),
      api_base() + "/webapi/accounts/7d1c3a52-0a4e-4c1e-9d7e-5b3f2a1c0e99/receipts/1234");
  EXPECT_EQ(aba.url({"accounts", "..", "../x", "a/b?c=d#e f"}),
            api_base() + "/accounts/%2E%2E/..%2Fx/a%2Fb%3Fc%3Dd%23e%20f");
  EXPECT_EQ(aba.url({"x"}, {{"extend_search[a]", "2024-01-01"}, {"page", "2"}}),
            api_base() + "/x?extend_search%5Ba%5D=2024-01-01&page=2");
}

TEST(AbaClientConstruction, RefusesABaseThatIsNoHttpUrl) {
  EXPECT_EQ(testing::app_error_of([] {
              AbaClient(std::make_shared<testing::ScriptedTokens>(), "file:///etc");
            }).code(),
            "abaninja/login-failed");
}

}  // namespace
}  // namespace quillbay::abaninja::api
