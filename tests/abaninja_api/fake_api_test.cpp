// The fake refuses what the real service would, so that the client's tests
// can rely on it.
#include <gtest/gtest.h>

#include "net/http_client.h"
#include "support.h"

namespace quillbay::abaninja::api {
namespace {

using testing::ApiTest;

using FakeApiTest = ApiTest;

// Sends raw requests past AbaClient, which would not produce the faulty ones. The first case is
// the accepted form; the other report requests differ from it in one point, so the expected status
// can be tied to that point.
TEST_F(FakeApiTest, RefusesRequestsTheRealServiceWouldRefuse) {
  const std::string token = "Bearer " + tokens->token;
  // The parameters stand in the order in which the listing code sends them. The fake compares that
  // order too: the case with the two dates swapped gets 400.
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
  // A missing or unknown token gives 401, a malformed request 400. Files follow the opposite rule
  // to the API: they are served without a token and refused with one, and they need no content
  // type.
  const Case cases[] = {
      {"as the client sends it", net::Method::Get, reports,
       {{"Authorization", token}, {"Content-Type", "application/json"}}, 200},
      {"no token", net::Method::Get, reports, {{"Content-Type", "application/json"}}, 401},
      {"unknown token", net::Method::Get, reports,
       {{"Authorization", "Bearer other"}, {"Content-Type", "application/json"}}, 401},
      {"no content type", net::Method::Get, reports, {{"Authorization", token}}, 400},
      {"query in another order", net::Method::Get,
       std::string("/webapi/accounts/") + tenant +
           "/pagination/reports/receipts?date_range_to=2024-01-31&date_range_from=2024-01-01"
           "&status=all&direction=ASC&per_page=1000&sort=invoice_date&page=1",
       {{"Authorization", token}, {"Content-Type", "application/json"}}, 400},
      {"brackets not encoded", net::Method::Get,
       std::string("/webapi/accounts/") + tenant +
           "/pagination/accounting/journal/1?page=1&per_page=1000"
           "&extend_search[valuta_date_DATE_FROM]=2024-01-01"
           "&extend_search[valuta_date_DATE_TO]=2024-01-31&show_year=1&canceled_bookings=1"
           "&show_twisted=1",
       {{"Authorization", token}, {"Content-Type", "application/json"}}, 400},
      {"a file with the token", net::Method::Get, "/files/receipts/t/1.pdf",
       {{"Authorization", token}}, 400},
      {"a file without it", net::Method::Get, "/files/receipts/t/1.pdf", {}, 200},
  };
  const net::HttpClient http;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const net::Response response =
        http.send({c.method, api_base() + c.target, c.headers, std::nullopt});
    EXPECT_EQ(response.status, c.status);
  }
  // Six of the eight cases are refused, two with 401 and four with 400, and each leaves one
  // violation; the two answered with 200 leave none.
  EXPECT_EQ(fake.violations().size(), 6u);
}

}  // namespace
}  // namespace quillbay::abaninja::api
