/*
 * Pins down how read_response turns the text of an answer into typed records, with no server
 * involved. Some tests read good bodies and compare the fields; others pass bad bodies through
 * refusal(), which turns the thrown DecodeError into text that can be compared. Together they fix
 * the rules of the reader: what may be left out, which numbers fit, and how a message names the
 * place of the fault.
 */
#include "abaninja/api/records.h"

#include <gtest/gtest.h>

namespace quillbay::abaninja::api {
namespace {

// The reader's message for `body`, or "<read>" when it reads.
template <class T>
std::string refusal(const std::string& body) {
  // Only DecodeError is caught, so an exception of another type escapes and fails the test.
  // "<read>" matches none of the expected messages, so a body accepted by mistake is reported too.
  try {
    read_response<T>(body);
  } catch (const domain::DecodeError& error) {
    return error.what();
  }
  return "<read>";
}

TEST(ReadResponse, ReadsRecordsIgnoringUnknownKeysAndTakingNullAsNone) {
  const auto response = read_response<std::vector<AbaTenant>>(R"({
    "data": [
      {"uuid": "a1", "name": "Muster AG", "initials": "MA", "initials_color": "#fff",
       "logo_url": "https://logos/a1.png", "locale": "de-CH", "plan": {"x": [1, 2]}},
      {"uuid": "b2", "name": "  Beta  ", "initials": null}
    ],
    "meta": {"max_page": 4294967295, "total_entries": 2, "per_page": 1000},
    "links": {}
  })");
  // Stops the test on a wrong count, because both records are indexed below.
  ASSERT_EQ(response.data.size(), 2u);
  const AbaTenant& first = response.data[0];
  EXPECT_EQ(first.uuid, "a1");
  EXPECT_EQ(first.logo_url, "https://logos/a1.png");
  EXPECT_EQ(first.locale, "de-CH");
  const AbaTenant& second = response.data[1];
  EXPECT_EQ(second.name, "  Beta  ");  // nothing trimmed
  // A key set to null and a key left out read alike: initials is null here, locale is missing.
  EXPECT_EQ(second.initials, std::nullopt);
  EXPECT_EQ(second.locale, std::nullopt);
  ASSERT_TRUE(response.meta);
  // 4294967295 is 2^32 - 1, the largest value an unsigned 32-bit field holds; the table of
  // refusals below tries one more.
  EXPECT_EQ(response.meta->max_page, 4294967295u);
}

// A missing meta and a null meta both leave the optional empty, whereas data is required.
TEST(ReadResponse, MetaIsOptional) {
  EXPECT_FALSE(read_response<std::vector<std::string>>(R"({"data": []})").meta);
  EXPECT_FALSE(read_response<std::vector<std::string>>(R"({"data": [], "meta": null})").meta);
}

// 18446744073709551615 is 2^64 - 1. Read by way of a double it would be rounded to 2^64, so this
// passes only if integers stay integers the whole way.
TEST(ReadResponse, ReadsTheWidestIdsExactly) {
  const auto response = read_response<std::vector<AbaJournalEntry>>(R"({"data": [
    {"booking_number": 4294967295, "document_id": 18446744073709551615, "valuta_date": "2024-01-01"}
  ]})");
  EXPECT_EQ(response.data[0].booking_number, 4294967295u);
  EXPECT_EQ(response.data[0].document_id, 18446744073709551615u);
}

TEST(ReadResponse, RefusesTheWholeAnswerForOneBadValue) {
  struct Case {
    const char* body;
    const char* message;
  };
  // Where the fault lies in a nested value, the message starts with its path, such as
  // data[0].invoice_id; a missing field is reported at the path of the object that lacks it. 2.0
  // is refused although it is whole. 18446744073709551616 is one too large for 64 bits, so it
  // arrives as a floating point number and is refused as one. A repeated key is refused instead of
  // letting one value win.
  const Case cases[] = {
      {"not json", "syntax error while parsing value - invalid literal"},
      {"", "syntax error while parsing value - unexpected end of input"},
      {R"([{"data": []}])", "invalid type: sequence, expected struct AbaResponse"},
      {R"({"meta": null})", "missing field `data`"},
      {R"({"data": [], "data": []})", "duplicate field `data`"},
      {R"({"data": [{"invoice_id": 1, "invoice_id": 2}]})", "duplicate field `invoice_id`"},
      {R"({"data": {}})", "data: invalid type: map, expected a sequence"},
      {R"({"data": [{"invoice_uuid": "u", "invoice_number": "1", "invoice_date": "2024-01-01"}]})",
       "data[0]: missing field `invoice_id`"},
      {R"({"data": [{"invoice_id": -1, "invoice_uuid": "u", "invoice_number": "1",
                    "invoice_date": "2024-01-01"}]})",
       "data[0].invoice_id: invalid value: integer `-1`, expected u64"},
      {R"({"data": [{"invoice_id": 1.5, "invoice_uuid": "u", "invoice_number": "1",
                    "invoice_date": "2024-01-01"}]})",
       "data[0].invoice_id: invalid type: floating point `1.5`, expected u64"},
      {R"({"data": [{"invoice_id": 2.0, "invoice_uuid": "u", "invoice_number": "1",
                    "invoice_date": "2024-01-01"}]})",
       "data[0].invoice_id: invalid type: floating point `2.0`, expected u64"},
      {R"({"data": [{"invoice_id": 18446744073709551616, "invoice_uuid": "u",
                    "invoice_number": "1", "invoice_date": "2024-01-01"}]})",
       "data[0].invoice_id: invalid type: floating point `1.8446744073709552e+19`, expected u64"},
      {R"({"data": [{"invoice_id": "12", "invoice_uuid": "u", "invoice_number": "1",
                    "invoice_date": "2024-01-01"}]})",
       "data[0].invoice_id: invalid type: string, expected u64"},
      {R"({"data": [{"invoice_id": 12, "invoice_uuid": "u", "invoice_number": 7,
                    "invoice_date": "2024-01-01"}]})",
       "data[0].invoice_number: invalid type: integer `7`, expected a string"},
      {R"({"data": [{"invoice_id": 12, "invoice_uuid": "u", "invoice_number": "7",
                    "invoice_date": "2024-01-01", "amount": 12.5}]})",
       "data[0].amount: invalid type: floating point `12.5`, expected a string"},
      {R"({"data": [], "meta": {"max_page": 4294967296, "total_entries": 0}})",
       "meta.max_page: invalid value: integer `4294967296`, expected u32"},
      {R"({"data": [], "meta": {"max_page": 1}})", "meta: missing field `total_entries`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Every body is read as a list of invoices, so each message depends on the body alone.
    const std::string message = refusal<std::vector<AbaInvoice>>(c.body);
    // Looks for the expected text anywhere in the message, which leaves room for details the
    // parser puts around it, such as a position.
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

TEST(ReadResponse, ReadsEachKindsLinkRecordByItsOwnKey) {
  EXPECT_EQ(read_response<AbaReceipt>(R"({"data": {"pdf_url": "https://x/r.pdf"}})").data.pdf_url,
            "https://x/r.pdf");
  EXPECT_EQ(read_response<AbaInvoicePdf>(R"({"data": {"downloadUrl": "https://x/i.pdf"}})")
                .data.download_url,
            "https://x/i.pdf");
  EXPECT_EQ(read_response<AbaJournalDocument>(R"({"data": {"url": "https://x/j.pdf"}})").data.url,
            "https://x/j.pdf");
  // The key must match letter for letter: download_url, the name of the C++ field, is not accepted
  // in place of downloadUrl.
  EXPECT_EQ(refusal<AbaInvoicePdf>(R"({"data": {"download_url": "https://x/i.pdf"}})"),
            "data: missing field `downloadUrl`");
  // Null stands for "none" only in optional fields; a required string refuses it, and the path
  // leads through both nested levels.
  EXPECT_EQ(refusal<AbaDocuments>(R"({"data": {"documents": [{"documentUrl": null}]}})"),
            "data.documents[0].documentUrl: invalid type: null, expected a string");
}

}  // namespace
}  // namespace quillbay::abaninja::api
