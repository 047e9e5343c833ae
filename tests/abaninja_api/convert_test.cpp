#include <gtest/gtest.h>

#include <set>

#include "abaninja/api/convert/amounts.h"
#include "abaninja/api/convert/dates.h"
#include "abaninja/api/convert/documents.h"
#include "abaninja_api/support.h"

namespace quillbay::abaninja::api::convert {
namespace {

using domain::DocumentKind;
using testing::app_error_of;
using testing::ymd;

TEST(RecordDate, ReadsTheFourFormsInTheirOrder) {
  struct Case {
    const char* text;
    std::optional<domain::Date> expected;  // none: parse-date-failed
  };
  const Case cases[] = {
      {"31.01.2024", ymd(2024, 1, 31)}, {"31-01-2024", ymd(2024, 1, 31)},
      {"01/31/2024", ymd(2024, 1, 31)}, {"2024-01-31", ymd(2024, 1, 31)},
      {"05/06/2024", ymd(2024, 5, 6)},  // month first
      {"5.3.2024", ymd(2024, 3, 5)},    {"29.02.2024", ymd(2024, 2, 29)},
      {"31/01/2024", std::nullopt},     {"31.02.2024", std::nullopt},  // no such day, in any form
      {"29.02.2023", std::nullopt},     {"2024-1-31", ymd(2024, 1, 31)},
      {"31.01.24", std::nullopt},       {"31.01.2024 ", std::nullopt},  // the whole text must match
      {" 31.01.2024", std::nullopt},    {"2024-01-31T00:00:00", std::nullopt},
      {"31.01-2024", std::nullopt},     {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (c.expected) {
      EXPECT_EQ(parse_record_date(c.text), *c.expected);
    } else {
      EXPECT_EQ(app_error_of([&] { parse_record_date(c.text); }).code(),
                "abaninja/parse-date-failed");
    }
  }
}

// Narrower than the record date: the dotted and slashed forms that parse_record_date accepts fail
// here, with the same error code.
TEST(IsoDate, ReadsOnlyYearMonthDay) {
  EXPECT_EQ(parse_iso_date("2023-12-31"), ymd(2023, 12, 31));
  for (const char* text : {"31.12.2023", "12/31/2023", "2023-02-29", "2023-13-01", "2023-12-31x"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(app_error_of([&] { parse_iso_date(text); }).code(), "abaninja/parse-date-failed");
  }
}

TEST(Amount, ReadsTheUsualNotationOnly) {
  struct Case {
    const char* text;
    std::optional<double> expected;
  };
  // Grouping marks are not stripped, so "1'250.00" is no amount rather than 1250. "1e39" would
  // still fit a double but exceeds the 32-bit float limit of about 3.4e38; "1e400" exceeds both.
  // Failure is an empty result here, not an error.
  const Case cases[] = {
      {"-20.5", -20.5},
      {"+20.5", 20.5},
      {"150", 150.0},
      {"150.", 150.0},
      {".25", 0.25},
      {"1e3", 1000.0},
      {"2.5E-1", 0.25},
      {"0", 0.0},
      {"1'250.00", std::nullopt},
      {"1,250.00", std::nullopt},
      {"12,50", std::nullopt},
      {" 12.50", std::nullopt},
      {"12.50 ", std::nullopt},
      {"12.50 CHF", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"nan", std::nullopt},
      {"1e39", std::nullopt},  // no 32-bit float holds it
      {"1e400", std::nullopt},
      {"0x10", std::nullopt},
      {"1e", std::nullopt},
      {".", std::nullopt},
      {"-", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_amount(c.text), c.expected);
  }
}

TEST(FileName, JoinsDateNumberAndCleanedReceiver) {
  struct Case {
    const char* number;
    std::optional<std::string> receiver;
    const char* expected;
  };
  // Slash, colon, backslash and dot each become one underscore, while spaces stay. "../../etc"
  // therefore gives six underscores, and the one that joins it to the date makes seven. An absent
  // receiver drops its separator as well; an empty one keeps it, hence "7_.pdf".
  const Case cases[] = {
      {"RE 2024/7", "Muster: AG", "2024-03-05_RE 2024_7_Muster_ AG.pdf"},
      {"RE 2024/7", std::nullopt, "2024-03-05_RE 2024_7.pdf"},
      {"RE 2024/7", "", "2024-03-05_RE 2024_7_.pdf"},
      {"../../etc", "a\\b", "2024-03-05_______etc_a_b.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(document_file_name(ymd(2024, 3, 5), c.number, c.receiver), c.expected);
  }
}

// Lower-case hyphenated text of a version-4 UUID of the RFC 4122 variant.
bool is_v4_uuid(const std::string& text) {
  if (text.size() != 36 || text[14] != '4' ||
      std::string("89ab").find(text[19]) == std::string::npos) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    const bool hex = (text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f');
    if (hyphen_place ? text[i] != '-' : !hex) return false;
  }
  return true;
}

// A record with awkward values on purpose: the number and the receiver hold characters the file
// name must lose, and the amount is unreadable. Tests change single fields of it.
AbaInvoice receipt_record() {
  AbaInvoice record;
  record.invoice_id = 1234;
  record.invoice_uuid = "9f0c2b7e-3d4a-4f51-8e6b-0a1b2c3d4e5f";
  record.invoice_number = "RE 2024/7";
  record.invoice_date = "05.03.2024";
  record.receiver = "Muster: AG";
  record.amount = "1'250.00";
  record.currency_code = "CHF";
  return record;
}

// The remote id comes from the function passed in, not from the kind: the same record yields
// "1234" by invoice id and the long text by invoice UUID.
TEST(ConvertReport, FillsEveryFieldByTheKindsRemoteIdRule) {
  const domain::Document receipt =
      convert_report(receipt_record(), DocumentKind::Receipt, remote_id_from_invoice_id);
  EXPECT_EQ(receipt.kind, DocumentKind::Receipt);
  EXPECT_EQ(receipt.date, ymd(2024, 3, 5));
  EXPECT_EQ(receipt.remote_id, "1234");
  EXPECT_EQ(receipt.file_name, "2024-03-05_RE 2024_7_Muster_ AG.pdf");
  EXPECT_EQ(receipt.number, "RE 2024/7");
  EXPECT_EQ(receipt.receiver, "Muster: AG");  // the cleaner is for the file name only
  EXPECT_EQ(receipt.amount, std::nullopt);    // unreadable: no amount, no failure
  EXPECT_EQ(receipt.currency, "CHF");
  EXPECT_TRUE(is_v4_uuid(receipt.uuid)) << receipt.uuid;

  // The same record with its optional fields absent and a readable amount, which shows that
  // absence is carried over and not turned into empty text.
  AbaInvoice plain = receipt_record();
  plain.receiver.reset();
  plain.amount = "-20.5";
  plain.currency_code.reset();
  const domain::Document invoice =
      convert_report(plain, DocumentKind::Invoice, remote_id_from_invoice_uuid);
  EXPECT_EQ(invoice.remote_id, "9f0c2b7e-3d4a-4f51-8e6b-0a1b2c3d4e5f");
  EXPECT_EQ(invoice.file_name, "2024-03-05_RE 2024_7.pdf");
  EXPECT_EQ(invoice.receiver, std::nullopt);
  EXPECT_EQ(invoice.amount, -20.5);
  EXPECT_EQ(invoice.currency, std::nullopt);
}

TEST(ConvertReport, EveryConversionMakesANewUuid) {
  std::set<std::string> uuids;
  for (int i = 0; i < 50; ++i) {
    uuids.insert(
        convert_report(receipt_record(), DocumentKind::Receipt, remote_id_from_invoice_id).uuid);
  }
  EXPECT_EQ(uuids.size(), 50u);
}

TEST(ConvertReport, AnUnreadableDateFailsTheRecord) {
  AbaInvoice record = receipt_record();
  record.invoice_date = "31/01/2024";
  EXPECT_EQ(app_error_of([&] {
              convert_report(record, DocumentKind::CreditNote, remote_id_from_invoice_id);
            }).code(),
            "abaninja/parse-date-failed");
}

TEST(ConvertSupplierCreditNote, TakesItsUuidAsRemoteId) {
  AbaSupplierCreditNote record;
  record.uuid = "c0ffee00-1111-4222-8333-444455556666";
  record.invoice_number = "GS-9";
  record.invoice_date = "2024-02-29";
  record.amount = "99.95";
  const domain::Document document = convert_supplier_credit_note(record);
  EXPECT_EQ(document.kind, DocumentKind::SupplierCreditNote);
  EXPECT_EQ(document.remote_id, record.uuid);
  EXPECT_EQ(document.file_name, "2024-02-29_GS-9.pdf");
  // 99.95 has no exact binary form, so this equality would also fail if the amount had been
  // rounded to a 32-bit float on the way.
  EXPECT_EQ(document.amount, 99.95);
}

// The fixed document id makes the bookings of one test parts of the same document.
AbaJournalEntry booking(std::uint32_t number, const std::string& valuta_date) {
  AbaJournalEntry entry;
  entry.booking_number = number;
  entry.document_id = 77;
  entry.valuta_date = valuta_date;
  return entry;
}

// The entries are given as 12, 3, 7, so a result that relied on the input order would show.
// Booking 3 comes first after sorting: its reference goes into the file name, where the given
// order would have led to the empty one of booking 12.
TEST(ConvertJournalDocument, SortsBookingsAndTakesTheEarliestDate) {
  std::vector<AbaJournalEntry> entries = {booking(12, "2024-03-09"), booking(3, "2024-03-02"),
                                          booking(7, "2024-03-05")};
  entries[0].reference = "";
  entries[1].reference = "Miete: März";
  entries[2].reference = "ignored";
  entries[1].receiver_name = "";
  entries[2].receiver_name = "Vermieter";
  const domain::Document document = convert_journal_document(entries);
  EXPECT_EQ(document.kind, DocumentKind::Journal);
  EXPECT_EQ(document.date, ymd(2024, 3, 2));
  EXPECT_EQ(document.number, "3 7 12");
  // The numbers are joined a second time, with underscores. Cleaning the text "3 7 12" would not
  // do, since spaces survive it, as in "Miete_ März".
  EXPECT_EQ(document.file_name, "2024-03-02_3_7_12_Miete_ März.pdf");
  EXPECT_EQ(document.receiver, "");  // the first present one, even empty
  EXPECT_EQ(document.remote_id, "77");
}

TEST(ConvertJournalDocument, PassesOverUnreadableDatesButNeedsOne) {
  std::vector<AbaJournalEntry> entries = {booking(1, "31.02.2024"), booking(2, "2024-04-01")};
  EXPECT_EQ(convert_journal_document(entries).date, ymd(2024, 4, 1));
  const std::vector<std::vector<AbaJournalEntry>> refused = {
      {booking(1, "31.02.2024"), booking(2, "garbage")},
      {booking(1, "")},
      {},  // a group without bookings has no date either
  };
  for (const auto& group : refused) {
    SCOPED_TRACE(group.size());
    EXPECT_EQ(app_error_of([&] { convert_journal_document(group); }).code(),
              "abaninja/parse-date-failed");
  }
}

TEST(ConvertJournalDocument, SetsAmountAndCurrencyTogetherOrNeither) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> bookings;
    std::optional<double> amount;
    std::optional<std::string> currency;
  };
  const Case cases[] = {
      {"one currency", {{"100.00", "CHF"}, {"50.00", "CHF"}}, 150.0, "CHF"},
      {"unreadable amount skipped", {{"100.00", "CHF"}, {"1'000", "CHF"}}, 100.0, "CHF"},
      {"no amount on one booking", {{"100.00", "CHF"}, {std::nullopt, "CHF"}}, 100.0, "CHF"},
      {"two currencies", {{"100.00", "CHF"}, {"50.00", "EUR"}}, std::nullopt, std::nullopt},
      {"one without currency",
       {{"100.00", "CHF"}, {"50.00", std::nullopt}},
       std::nullopt,
       std::nullopt},
      {"sum zero", {{"100.00", "CHF"}, {"-100.00", "CHF"}}, std::nullopt, std::nullopt},
      {"sum negative", {{"-5", "CHF"}}, std::nullopt, std::nullopt},
      {"no amounts", {{std::nullopt, "CHF"}}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<AbaJournalEntry> entries;
    for (const auto& [amount, currency] : c.bookings) {
      AbaJournalEntry entry = booking(static_cast<std::uint32_t>(entries.size() + 1), "2024-01-01");
      entry.amount = amount;
      entry.currency_code = currency;
      entries.push_back(entry);
    }
    const domain::Document document = convert_journal_document(entries);
    EXPECT_EQ(document.amount, c.amount);
    EXPECT_EQ(document.currency, c.currency);
  }
}

}  // namespace
}  // namespace quillbay::abaninja::api::convert
