/*
 * Tests list_tenants in its three modes: no value gives the accounts, a dot gives the companies of
 * the first account, and any other text is taken as the account whose companies are wanted. The
 * fixture gives both accounts companies, and the fake's request log shows which of them were
 * asked. The last two tests check the JSON form and the conversion of records without a server.
 */
#include "abaninja/api/tenants.h"

#include <gtest/gtest.h>

#include "abaninja_api/support.h"

namespace quillbay::abaninja::api {
namespace {

using fakes::FakeAbaninjaApi;
using testing::ApiTest;
using testing::app_error_of;

class TenantsTest : public ApiTest {
 protected:
  static constexpr const char* second_account = "0b5e9a11-7c2d-4e3f-a456-1234567890ab";

  TenantsTest() {
    // The base constructor added its tenant before this one, which makes that tenant the first
    // account, the one a dot selects.
    fake.add_account(FakeAbaninjaApi::tenant(second_account, "Zweite GmbH"));
    // The helper is given only id, name and locale here, so the logo and initials are set on the
    // JSON itself. This locale has an underscore where the others have a hyphen, and must still be
    // read as French.
    nlohmann::json company = FakeAbaninjaApi::tenant("c-1", "Filiale Bern", "fr_CH");
    company["logo_url"] = "https://logos.example/c-1.png";
    company["initials"] = "FB";
    company["initials_color"] = "#aa0000";
    fake.add_company(tenant, company);
    fake.add_company(tenant, FakeAbaninjaApi::tenant("c-2", "Filiale Chur", "rm-CH"));
    fake.add_company(second_account, FakeAbaninjaApi::tenant("c-3", "Never asked"));
  }

  std::vector<std::string> paths() const {
    std::vector<std::string> paths;
    for (const auto& request : fake.requests()) paths.push_back(request.path);
    return paths;
  }
};

TEST_F(TenantsTest, WithoutLogosTheAccountsAreTheTenants) {
  const auto tenants = list_tenants(client(), std::nullopt);
  ASSERT_EQ(tenants.size(), 2u);
  // The extra parentheses keep the preprocessor from splitting the braced value at its commas.
  EXPECT_EQ(tenants[0], (TenantInfo{tenant, "Muster AG", std::nullopt, std::nullopt, std::nullopt,
                                    domain::Language::German}));
  // The second account was added without a locale.
  EXPECT_EQ(tenants[1].language, std::nullopt);
  EXPECT_EQ(paths(), std::vector<std::string>{"/webapi/accounts"});
}

TEST_F(TenantsTest, ADotAsksForTheCompaniesOfTheFirstAccountOnly) {
  const auto tenants = list_tenants(client(), ".");
  ASSERT_EQ(tenants.size(), 2u);
  EXPECT_EQ(tenants[0], (TenantInfo{"c-1", "Filiale Bern", "FB", "#aa0000",
                                    "https://logos.example/c-1.png", domain::Language::French}));
  EXPECT_EQ(tenants[1].name, "Filiale Chur");
  EXPECT_EQ(tenants[1].language, std::nullopt);  // rm is none of the four
  // The order matters: the accounts have to be read first to learn the id used in the second path.
  // No request for the second account may follow.
  EXPECT_EQ(paths(),
            (std::vector<std::string>{"/webapi/accounts",
                                      std::string("/webapi/accounts/") + tenant + "/companies"}));
}

TEST_F(TenantsTest, ADotWithNoAccountIsOneRequestAndAnEmptyList) {
  // With no first account there is no id to build a companies path from, so the call ends after
  // this answer without an error.
  fake.add_fault("/webapi/accounts", {.status = 200, .body = R"({"data": []})"});
  EXPECT_TRUE(list_tenants(client(), ".").empty());
  EXPECT_EQ(fake.requests().size(), 1u);
}

TEST_F(TenantsTest, AnyOtherTextNamesTheAccountAndIsEncodedAsOneSegment) {
  const std::string hostile = "../x/companies?all=1#";
  // Registered under the raw text, so the fake finds the company only if the encoded segment
  // decodes to exactly this.
  fake.add_company(hostile, FakeAbaninjaApi::tenant("c-9", "Hostile"));
  const auto tenants = list_tenants(client(), hostile);
  ASSERT_EQ(tenants.size(), 1u);
  EXPECT_EQ(tenants[0].uuid, "c-9");
  // Being the first request, it also shows that the given account is used directly, without
  // reading the account list. The only plain slash after the id is the one before companies.
  EXPECT_EQ(fake.requests().at(0).target,
            "/webapi/accounts/..%2Fx%2Fcompanies%3Fall%3D1%23/companies");
  EXPECT_EQ(list_tenants(client(), second_account).at(0).name, "Never asked");
}

TEST_F(TenantsTest, AFailedListFailsWithTheTenantCode) {
  // Matches the second request only, so the failure comes after the accounts were read.
  fake.add_fault("*/companies", {.status = 500});
  EXPECT_EQ(app_error_of([&] { list_tenants(client(), "."); }).code(),
            "abaninja/get-tenants-failed");
  fake.clear_faults();
  // A uuid of the wrong type fails the whole list, with the same code as a server error.
  fake.add_fault("/webapi/accounts", {.status = 200, .body = R"({"data": [{"uuid": 5}]})"});
  EXPECT_EQ(app_error_of([&] { list_tenants(client(), std::nullopt); }).code(),
            "abaninja/get-tenants-failed");
}

TEST(SerializeTenantInfo, WritesTheKeysInTheirOrderWithNullForNone) {
  EXPECT_EQ(
      serialize_tenant_info({"u", "N", std::nullopt, std::nullopt, std::nullopt, std::nullopt})
          .dump(),
      R"({"uuid":"u","name":"N","initials":null,"initials_color":null,"logo":null,)"
      R"("language":null})");
  // The language is written as its number, not its name, and the keys stay in the same places as
  // above, where they were null.
  EXPECT_EQ(serialize_tenant_info({"u", "N", "NN", "#fff", "https://l", domain::Language::English})
                .dump(),
            R"({"uuid":"u","name":"N","initials":"NN","initials_color":"#fff",)"
            R"("logo":"https://l","language":4})");
}

TEST(TenantInfosFromAba, CopiesEachRecordInOrderAndReadsTheLocale) {
  std::vector<AbaTenant> records(3);
  // The locale is matched without regard to case, and a language name such as English is
  // understood as well as a code with a region.
  records[0] = {"a", "A", std::nullopt, std::nullopt, std::nullopt, "IT-ch"};
  records[1] = {"b", "B", "", "", "", ""};
  records[2] = {"c", "C", std::nullopt, std::nullopt, std::nullopt, "English"};
  const auto infos = tenant_infos_from_aba(records);
  ASSERT_EQ(infos.size(), 3u);
  EXPECT_EQ(infos[0].language, domain::Language::Italian);
  EXPECT_EQ(infos[1], (TenantInfo{"b", "B", "", "", "", std::nullopt}));
  EXPECT_EQ(infos[2].language, domain::Language::English);
}

}  // namespace
}  // namespace quillbay::abaninja::api
