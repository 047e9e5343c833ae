#include "abaninja/api/listing.h"

#include <gtest/gtest.h>

#include "abaninja/api/paging.h"
#include "abaninja_api/support.h"

namespace quillbay::abaninja::api {
namespace {

using domain::DocumentKind;
using fakes::FakeAbaninjaApi;
using testing::ApiTest;
using testing::app_error_of;
using testing::ymd;

class ListingTest : public ApiTest {
 protected:
  // Targets include the query, so comparing the list checks the parameters, the page numbers and
  // their order in one step.
  std::vector<std::string> targets(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const auto& request : fake.requests_to(prefix)) found.push_back(request.target);
    return found;
  }
  std::string reports_path(const char* word) const {
    return std::string("/webapi/accounts/") + tenant + "/pagination/reports/" + word;
  }
  // The number is the id of the accounting year, such as 10, not the calendar year.
  std::string journal_path(int year) const {
    return std::string("/webapi/accounts/") + tenant + "/pagination/accounting/journal/" +
           std::to_string(year);
  }
};

TEST_F(ListingTest, AReportListIsReadAcrossAllItsPagesInOrder) {
  const ReportKind* kinds[] = {&receipts_report, &invoices_report, &credit_notes_report};
  fake.set_page_size(2);
  for (const ReportKind* report : kinds) {
    SCOPED_TRACE(report->path_word);
    fake.clear_log();
    const std::string word(report->path_word);
    for (std::uint64_t id = 1; id <= 5; ++id) {
      fake.add_report(
          tenant, word,
          FakeAbaninjaApi::report(id, "uuid-" + word + std::to_string(id), "N" + std::to_string(id),
                                  "2024-01-0" + std::to_string(id)));
    }
    const auto documents =
        list_reports(client(), tenant, *report, ymd(2024, 1, 1), ymd(2024, 1, 31));
    ASSERT_EQ(documents.size(), 5u);
    for (std::size_t i = 0; i < documents.size(); ++i) {
      EXPECT_EQ(documents[i].kind, report->kind);
      EXPECT_EQ(documents[i].number, "N" + std::to_string(i + 1));
    }
    EXPECT_EQ(documents[0].remote_id,
              report->kind == DocumentKind::Invoice ? "uuid-invoices1" : "1");
    const std::string query =
        "?date_range_from=2024-01-01&date_range_to=2024-01-31&status=all&direction=ASC"
        "&per_page=1000&sort=invoice_date&page=";
    const std::string path = reports_path(report->path_word.data());
    EXPECT_EQ(targets(path), (std::vector<std::string>{path + query + "1", path + query + "2",
                                                       path + query + "3"}));
  }
  EXPECT_TRUE(fake.violations().empty()) << fake.violations().front();
}

TEST_F(ListingTest, TheLatestMetaDecidesWhenTheListEnds) {
  struct Case {
    const char* name;
    fakes::PagingScript paging;
    std::size_t requests;
  };
  const Case cases[] = {
      {"no meta: one page even when full", {.omit_meta = true}, 1},
      {"max_page 0", {.meta = nlohmann::json{{"max_page", 0}, {"total_entries", 9}}}, 1},
      {"max_page 3", {.meta = nlohmann::json{{"max_page", 3}, {"total_entries", 9}}}, 3},
  };
  fake.set_page_size(1000);
  for (std::uint64_t i = 0; i < 1000; ++i) {
    fake.add_report(tenant, "receipts", FakeAbaninjaApi::report(i + 1, "u", "n", "2024-05-01"));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake.clear_log();
    fake.set_paging(c.paging);
    list_reports(client(), tenant, receipts_report, ymd(2024, 5, 1), ymd(2024, 5, 1));
    EXPECT_EQ(fake.requests().size(), c.requests);
  }
}

// 4294967295 is the largest 32-bit value. Adding one before comparing would wrap to page 0 there,
// and the list would start over instead of ending.
TEST(NextPage, TheLastPageEndsTheListEvenAtTheWidestMaxPage) {
  EXPECT_EQ(next_page(1, 3), 2u);
  EXPECT_EQ(next_page(3, 3), std::nullopt);
  EXPECT_EQ(next_page(1, 0), std::nullopt);
  EXPECT_EQ(next_page(4294967294u, 4294967295u), 4294967295u);
  EXPECT_EQ(next_page(4294967295u, 4294967295u), std::nullopt);
}

TEST_F(ListingTest, AFailedPageOrRecordFailsTheWholeList) {
  fake.set_page_size(1);
  fake.add_report(tenant, "invoices", FakeAbaninjaApi::report(1, "a", "1", "2024-01-01"));
  fake.add_report(tenant, "invoices", FakeAbaninjaApi::report(2, "b", "2", "2024-01-02"));
  const auto list = [&] {
    list_reports(client(), tenant, invoices_report, ymd(2024, 1, 1), ymd(2024, 1, 2));
  };
  // Faults are used up in order: this empty one lets the first request through, so the 502 below
  // hits page 2. Two requests in total mean that the failed page is not asked for again.
  fake.add_fault("*/reports/invoices", {.times = 1});  // page 1 answers as usual
  fake.add_fault("*/reports/invoices", {.status = 502, .times = 1});
  EXPECT_EQ(app_error_of(list).code(), "abaninja/get-invoices-failed");
  EXPECT_EQ(fake.requests().size(), 2u);

  fake.clear_faults();
  // Now every page arrives, but the third record's date cannot be read. The two good records are
  // not returned in its place, and the code names the date, not the list.
  fake.add_report(tenant, "invoices", FakeAbaninjaApi::report(3, "c", "3", "31/01/2024"));
  EXPECT_EQ(app_error_of(list).code(), "abaninja/parse-date-failed");
}

TEST_F(ListingTest, SupplierCreditNotesUseTheirOwnQuery) {
  fake.add_supplier_credit_note(tenant,
                                FakeAbaninjaApi::supplier_credit_note("s-1", "GS 1", "15.02.2024"));
  const auto documents =
      list_supplier_credit_notes(client(), tenant, ymd(2024, 2, 1), ymd(2024, 2, 29));
  ASSERT_EQ(documents.size(), 1u);
  EXPECT_EQ(documents[0].kind, DocumentKind::SupplierCreditNote);
  EXPECT_EQ(documents[0].remote_id, "s-1");
  EXPECT_EQ(documents[0].date, ymd(2024, 2, 15));
  EXPECT_EQ(fake.requests().at(0).target,
            std::string("/webapi/accounts/") + tenant +
                "/pagination/suppliers/supplier-credit-notes?sort=raw_invoice_date&direction=DESC"
                "&page=1&per_page=1000&extend_search%5Braw_invoice_date_DATE_FROM%5D=2024-02-01"
                "&extend_search%5Braw_invoice_date_DATE_TO%5D=2024-02-29&active_search=extend");
  fake.add_fault("*/supplier-credit-notes", {.status = 404});
  EXPECT_EQ(app_error_of([&] {
              list_supplier_credit_notes(client(), tenant, ymd(2024, 2, 1), ymd(2024, 2, 29));
            }).code(),
            "abaninja/get-supplier-credit-notes-failed");
}

class JournalTest : public ListingTest {
 protected:
  JournalTest() {
    fake.add_accounting_year(tenant,
                             FakeAbaninjaApi::accounting_year(10, "2022-01-01", "2022-12-31"));
    fake.add_accounting_year(tenant,
                             FakeAbaninjaApi::accounting_year(11, "2023-01-01", "2023-12-31"));
    fake.add_accounting_year(tenant,
                             FakeAbaninjaApi::accounting_year(12, "2024-01-01", "2024-12-31"));
  }
  void book(int year, std::uint32_t number, std::uint64_t document, const std::string& date,
            const char* amount = nullptr) {
    nlohmann::json entry = FakeAbaninjaApi::journal_entry(number, document, date);
    if (amount) {
      entry["amount"] = amount;
      entry["currency_code"] = "CHF";
    }
    fake.add_journal_entry(tenant, static_cast<std::uint64_t>(year), entry);
  }
};

TEST_F(JournalTest, AsksOnlyTheOverlappingYearsForTheirPartOfTheRangeAndGroupsPerYear) {
  fake.set_page_size(2);
  book(10, 1, 900, "2022-11-01");  // year outside the range: never asked
  book(11, 5, 100, "2023-06-30");  // before the range: clipped away
  book(11, 7, 101, "2023-08-01", "10.00");
  book(11, 8, 0, "2023-08-02");            // no document
  book(11, 6, 101, "2023-08-03", "5.50");  // second page, same document
  book(11, 9, 102, "2023-12-31");
  book(12, 3, 102, "2024-01-02");  // the same document in the next year: a document of its own
  book(12, 4, 103, "2024-07-01");  // after the range

  const auto documents = list_journal(client(), tenant, ymd(2023, 7, 1), ymd(2024, 6, 30));

  const std::string query_2023 =
      "extend_search%5Bvaluta_date_DATE_FROM%5D=2023-07-01"
      "&extend_search%5Bvaluta_date_DATE_TO%5D=2023-12-31&show_year=1&canceled_bookings=1"
      "&show_twisted=1";
  const std::string query_2024 =
      "extend_search%5Bvaluta_date_DATE_FROM%5D=2024-01-01"
      "&extend_search%5Bvaluta_date_DATE_TO%5D=2024-06-30&show_year=1&canceled_bookings=1"
      "&show_twisted=1";
  EXPECT_TRUE(targets(journal_path(10)).empty());
  EXPECT_EQ(targets(journal_path(11)),
            (std::vector<std::string>{journal_path(11) + "?page=1&per_page=1000&" + query_2023,
                                      journal_path(11) + "?page=2&per_page=1000&" + query_2023}));
  EXPECT_EQ(targets(journal_path(12)),
            (std::vector<std::string>{journal_path(12) + "?page=1&per_page=1000&" + query_2024}));
  EXPECT_TRUE(fake.violations().empty());

  ASSERT_EQ(documents.size(), 3u);
  // Years in the order of the answer.
  const auto& [first, second, third] = std::tie(documents[0], documents[1], documents[2]);
  EXPECT_EQ(first.remote_id, "101");
  EXPECT_EQ(first.number, "6 7");
  EXPECT_EQ(first.date, ymd(2023, 8, 1));
  EXPECT_EQ(first.amount, 15.5);
  EXPECT_EQ(first.currency, "CHF");
  EXPECT_EQ(second.remote_id, "102");
  EXPECT_EQ(second.date, ymd(2023, 12, 31));
  EXPECT_EQ(third.remote_id, "102");
  EXPECT_EQ(third.date, ymd(2024, 1, 2));
  for (const auto& document : documents) EXPECT_EQ(document.kind, DocumentKind::Journal);
}

TEST_F(JournalTest, ARangeOutsideEveryYearAsksForTheYearsOnly) {
  EXPECT_TRUE(list_journal(client(), tenant, ymd(2030, 1, 1), ymd(2030, 12, 31)).empty());
  EXPECT_EQ(targets("/"), std::vector<std::string>{std::string("/webapi/accounts/") + tenant +
                                                   "/accounting_years"});
}

TEST_F(JournalTest, AYearStartingOnTheLastDayOfTheRangeIsAskedForThatDay) {
  list_journal(client(), tenant, ymd(2023, 6, 1), ymd(2024, 1, 1));
  const auto asked = targets(journal_path(12));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_NE(
      asked[0].find("DATE_FROM%5D=2024-01-01&extend_search%5Bvaluta_date_DATE_TO%5D=2024-01-01"),
      std::string::npos);
}

TEST_F(JournalTest, FailsAsAWholeOnABadYearDateOrAFailedPage) {
  fake.add_accounting_year(tenant,
                           FakeAbaninjaApi::accounting_year(13, "01.01.2025", "2025-12-31"));
  EXPECT_EQ(app_error_of([&] {
              list_journal(client(), tenant, ymd(2023, 1, 1), ymd(2023, 1, 31));
            }).code(),
            "abaninja/parse-date-failed");
  fake.add_fault("*/journal/11", {.status = 500});
  EXPECT_EQ(app_error_of([&] {
              list_journal(client(), tenant, ymd(2023, 1, 1), ymd(2023, 1, 31));
            }).code(),
            "abaninja/get-journal-failed");
}

TEST_F(ListingTest, OnlyALoneStarterModuleMeansNoExtendedModules) {
  struct Case {
    std::vector<std::string> modules;
    bool extended;
  };
  const Case cases[] = {
      {{"Starter"}, false}, {{"Starter", "Accounting"}, true}, {{}, true}, {{"starter"}, true},
      {{"Starter "}, true},
  };
  for (const Case& c : cases) {
    fake.set_modules(tenant, c.modules);
    EXPECT_EQ(has_extended_modules(client(), tenant), c.extended)
        << ::testing::PrintToString(c.modules);
  }
  EXPECT_EQ(fake.requests().back().path,
            std::string("/webapi/accounts/") + tenant + "/definitions/modules");
  fake.add_fault("*/modules", {.status = 503});
  EXPECT_EQ(app_error_of([&] { has_extended_modules(client(), tenant); }).code(),
            "abaninja/get-journal-failed");
}

TEST_F(ListingTest, AHostileTenantStaysOneSegment) {
  const std::string hostile = "a/../b?page=9";
  fake.add_account(FakeAbaninjaApi::tenant(hostile, "Hostile"));
  fake.add_report(hostile, "receipts", FakeAbaninjaApi::report(1, "u", "1", "2024-01-01"));
  EXPECT_EQ(
      list_reports(client(), hostile, receipts_report, ymd(2024, 1, 1), ymd(2024, 1, 1)).size(),
      1u);
  EXPECT_TRUE(fake.requests().at(0).target.starts_with(
      "/webapi/accounts/a%2F..%2Fb%3Fpage%3D9/pagination/reports/receipts?date_range_from="));
}

}  // namespace
}  // namespace quillbay::abaninja::api
