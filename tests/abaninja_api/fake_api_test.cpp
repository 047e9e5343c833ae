// The fake refuses what the real service would, so that the client's tests
// can rely on it.
#include <gtest/gtest.h>

#include <algorithm>

#include "abaninja_api/support.h"
#include "net/http_client.h"

namespace quillbay::abaninja::api {
namespace {

using testing::ApiTest;

using FakeApiTest = ApiTest;

TEST_F(FakeApiTest, RefusesRequestsTheRealServiceWouldRefuse) {
  const std::string token = "Bearer " + tokens->token;
  const std::string reports = std::string("/webapi/accounts/") + tenant +
                              "/pagination/reports/receipts?date_range_from=2024-01-01"
                              "&date_range_to=2024-01-31&status=all&direction=ASC&per_page=1000"
                              "&sort=invoice_date&page=1";
  struct Case {
    const char* name;
    net::Method method;
    std::string target;
    net::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"as the client sends it",
       net::Method::Get,
       reports,
       {{"Authorization", token}, {"Content-Type", "application/json"}},
       200},
      {"no token", net::Method::Get, reports, {{"Content-Type", "application/json"}}, 401},
      {"unknown token",
       net::Method::Get,
       reports,
       {{"Authorization", "Bearer other"}, {"Content-Type", "application/json"}},
       401},
      {"no content type", net::Method::Get, reports, {{"Authorization", token}}, 400},
      {"query in another order",
       net::Method::Get,
       std::string("/webapi/accounts/") + tenant +
           "/pagination/reports/receipts?date_range_to=2024-01-31&date_range_from=2024-01-01"
           "&status=all&direction=ASC&per_page=1000&sort=invoice_date&page=1",
       {{"Authorization", token}, {"Content-Type", "application/json"}},
       400},
      {"brackets not encoded",
       net::Method::Get,
       std::string("/webapi/accounts/") + tenant +
           "/pagination/accounting/journal/1?page=1&per_page=1000"
           "&extend_search[valuta_date_DATE_FROM]=2024-01-01"
           "&extend_search[valuta_date_DATE_TO]=2024-01-31&show_year=1&canceled_bookings=1"
           "&show_twisted=1",
       {{"Authorization", token}, {"Content-Type", "application/json"}},
       400},
      {"a file with the token",
       net::Method::Get,
       "/files/receipts/t/1.pdf",
       {{"Authorization", token}},
       400},
      {"a file without it", net::Method::Get, "/files/receipts/t/1.pdf", {}, 200},
      {"the sign-in's cookies",
       net::Method::Get,
       reports,
       {{"Authorization", token},
        {"Content-Type", "application/json"},
        {"Cookie", "AUTH_SESSION_ID=4711; KC_RESTART=ab"}},
       400},
      {"an Origin",
       net::Method::Get,
       reports,
       {{"Authorization", token}, {"Content-Type", "application/json"}, {"Origin", "null"}},
       400},
      {"a browser's User-Agent",
       net::Method::Get,
       reports,
       {{"Authorization", token},
        {"Content-Type", "application/json"},
        {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64)"}},
       400},
      {"a file with cookies",
       net::Method::Get,
       "/files/receipts/t/1.pdf",
       {{"Cookie", "AUTH_SESSION_ID=4711"}},
       400},
      {"a file with an Origin",
       net::Method::Get,
       "/files/receipts/t/1.pdf",
       {{"Origin", "null"}},
       400},
      {"a file with a browser's User-Agent",
       net::Method::Get,
       "/files/receipts/t/1.pdf",
       {{"User-Agent", "Mozilla/5.0"}},
       400},
      {"another User-Agent",
       net::Method::Get,
       "/files/receipts/t/1.pdf",
       {{"User-Agent", "quillbay-test"}},
       200},
  };
  const net::HttpClient http;
  std::size_t refusals = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const net::Response response =
        http.send({c.method, api_base() + c.target, c.headers, std::nullopt});
    EXPECT_EQ(response.status, c.status);
    if (c.status != 200) ++refusals;
    // Every header is kept as it came.
    const auto recorded = fake.requests().back().headers;
    for (const net::Header& sent : c.headers.entries()) {
      EXPECT_NE(std::find(recorded.begin(), recorded.end(), std::pair(sent.name, sent.value)),
                recorded.end())
          << sent.name;
    }
  }
  EXPECT_EQ(fake.violations().size(), refusals);
}

}  // namespace
}  // namespace quillbay::abaninja::api
