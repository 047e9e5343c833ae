/*
 * Takes documents from the listing to their PDF links against a fake API, and checks the request
 * sent, the link returned and the error code on failure. The fixture seeds one document of each of
 * five kinds, and the tests get theirs through the real list functions, so listing and link
 * request are tested as a pair. The fake keeps one request log and one set of faults for both
 * steps. A test that counts requests therefore clears the log after listing, and faults are set
 * only once the document is in hand.
 */
#include "abaninja/api/pdf_links.h"

#include <gtest/gtest.h>

#include "abaninja/api/listing.h"
#include "abaninja_api/support.h"
#include "net/http_client.h"

namespace quillbay::abaninja::api {
namespace {

using domain::Document;
using domain::DocumentKind;
using fakes::FakeAbaninjaApi;
using testing::ApiTest;
using testing::app_error_of;
using testing::ymd;

class PdfLinkTest : public ApiTest {
 protected:
  // The base constructor has already started the fake and added the tenant. All dates fall in
  // January 2024, the range that listed() asks for, but the reports write them in three forms. The
  // credit note sits on the last day of the range, so the upper bound has to be inclusive.
  PdfLinkTest() {
    // A report carries both a number and a uuid, and the link requests differ in which they use:
    // 1234 for the receipt and 77 for the credit note, but the uuid for the invoice.
    fake.add_report(tenant, "receipts",
                    FakeAbaninjaApi::report(1234, "r-uuid", "R 1", "2024-01-10"));
    fake.add_report(
        tenant, "invoices",
        FakeAbaninjaApi::report(55, "9f0c2b7e-3d4a-4f51-8e6b-0a1b2c3d4e5f", "I 1", "11.01.2024"));
    fake.add_report(tenant, "credit_notes",
                    FakeAbaninjaApi::report(77, "c-uuid", "C 1", "01/31/2024"));
    fake.add_supplier_credit_note(
        tenant, FakeAbaninjaApi::supplier_credit_note("s-1", "S 1", "2024-01-12"));
    fake.add_accounting_year(tenant,
                             FakeAbaninjaApi::accounting_year(3, "2024-01-01", "2024-12-31"));
    // The entry is filed under the accounting year 3 added just above. Of its two numbers the link
    // request uses 300, not 8.
    fake.add_journal_entry(tenant, 3, FakeAbaninjaApi::journal_entry(8, 300, "2024-01-13"));
  }

  // The one document of this kind, as the listing makes it.
  Document listed(DocumentKind kind) const {
    const AbaClient aba = client();
    const auto from = ymd(2024, 1, 1);
    const auto to = ymd(2024, 1, 31);
    std::vector<Document> documents;
    switch (kind) {
      case DocumentKind::Receipt:
        documents = list_reports(aba, tenant, receipts_report, from, to);
        break;
      case DocumentKind::Invoice:
        documents = list_reports(aba, tenant, invoices_report, from, to);
        break;
      case DocumentKind::CreditNote:
        documents = list_reports(aba, tenant, credit_notes_report, from, to);
        break;
      case DocumentKind::SupplierCreditNote:
        documents = list_supplier_credit_notes(aba, tenant, from, to);
        break;
      case DocumentKind::Journal:
        documents = list_journal(aba, tenant, from, to);
        break;
    }
    // A function that returns a value can't use ASSERT, so a wrong count is only recorded here.
    // With an empty list at(0) then throws, which ends the test instead of reading past the end.
    EXPECT_EQ(documents.size(), 1u);
    return documents.at(0);
  }

  // The link the fake hands out. The kind is a folder name of the fake and need not match the API
  // path: a credit note is asked for under /invoices/77 but its file lies under
  // /files/credit_notes/.
  std::string link_to(const char* kind, const char* id) const {
    return api_base() + "/files/" + kind + "/" + tenant + "/" + id +
           ".pdf?expires=3600&signature=fake";
  }
};

TEST_F(PdfLinkTest, EachKindAsksItsOwnRequestAndGetsAFetchableLink) {
  struct Case {
    DocumentKind kind;
    const char* method;
    std::string path;
    std::string body;
    std::string link;
  };
  // A std::string, because two plain C strings can't be joined with +.
  const std::string t = tenant;
  // Two kinds use PATCH, but only the credit note sends a body. Its date was seeded as 01/31/2024
  // and must go out as 2024-01-31, so this row also depends on the listing reading the month
  // first.
  const Case cases[] = {
      {DocumentKind::Receipt, "GET", "/webapi/accounts/" + t + "/receipts/1234", "",
       link_to("receipts", "1234")},
      {DocumentKind::Invoice, "PATCH",
       "/accounts/" + t +
           "/documents/v2/invoices/9f0c2b7e-3d4a-4f51-8e6b-0a1b2c3d4e5f/actions/downloadPdf",
       "", link_to("invoices", "9f0c2b7e-3d4a-4f51-8e6b-0a1b2c3d4e5f")},
      {DocumentKind::CreditNote, "PATCH", "/webapi/accounts/" + t + "/invoices/77",
       R"({"action":"downloadPdf","invoice_date":"2024-01-31"})", link_to("credit_notes", "77")},
      {DocumentKind::SupplierCreditNote, "GET",
       "/accounts/" + t + "/documents/v2/supplier-credit-notes/s-1", "",
       link_to("supplier-credit-notes", "s-1")},
      {DocumentKind::Journal, "GET",
       "/webapi/accounts/" + t + "/pagination/accounting/document/300", "",
       link_to("journal", "300")},
  };
  const net::HttpClient plain;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Document document = listed(c.kind);
    // The listing sent requests of its own. Without this the count below would include them.
    fake.clear_log();
    const std::string link = resolve_pdf_url(client(), tenant, document);
    EXPECT_EQ(link, c.link);
    const auto requests = fake.requests();
    // Fatal, since requests[0] is read next and would be undefined on an empty vector.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, c.method);
    EXPECT_EQ(requests[0].target, c.path);
    EXPECT_EQ(requests[0].body, c.body);
    // The JSON content type is expected on each request, even on a GET or a PATCH with an empty
    // body.
    EXPECT_EQ(requests[0].content_type, "application/json");

    // The link is fetched as it is, without the bearer token.
    const net::Response pdf = plain.send({net::Method::Get, link, {}, std::nullopt});
    EXPECT_EQ(pdf.status, 200);
    // Cuts the link down to its path. substr takes a start and a length, so the base's length is
    // subtracted from the position of the question mark: with a base of 21 characters and the mark
    // at 80, 59 characters are taken from position 21. The fake computes the expected bytes from
    // that path.
    const std::string file_path =
        link.substr(api_base().size(), link.find('?') - api_base().size());
    EXPECT_EQ(pdf.body, FakeAbaninjaApi::pdf_bytes(file_path));
  }
  // The streamed message is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(fake.violations().empty()) << fake.violations().front();
}

TEST_F(PdfLinkTest, TheCreditNoteRequestGoesToItsOwnUrlWithACompactBody) {
  EXPECT_EQ(credit_note_url(client(), tenant, "77"),
            api_base() + "/webapi/accounts/" + tenant + "/invoices/77");
  // Compared as text, so both the key order and the absence of spaces count.
  EXPECT_EQ(serialize_pdf_action_body(ymd(2024, 1, 31)),
            R"({"action":"downloadPdf","invoice_date":"2024-01-31"})");
}

TEST_F(PdfLinkTest, ASupplierCreditNoteTakesItsLastDocumentAndNeedsOne) {
  const Document document = listed(DocumentKind::SupplierCreditNote);
  // Set after the listing, so the expected link can only come from the request that
  // resolve_pdf_url makes itself, not from the listed document.
  fake.set_supplier_credit_note_documents(
      "s-1", {"https://cdn.example/first.pdf", "https://cdn.example/second.pdf"});
  EXPECT_EQ(resolve_pdf_url(client(), tenant, document), "https://cdn.example/second.pdf");

  fake.set_supplier_credit_note_documents("s-1", {});
  EXPECT_EQ(app_error_of([&] { resolve_pdf_url(client(), tenant, document); }).code(),
            "abaninja/supplier-credit-note-url-failed");
  EXPECT_NE(log_text().find("no docment found for supplier credit note s-1"), std::string::npos)
      << log_text();
}

TEST_F(PdfLinkTest, AnAnswerWithoutAUsableLinkFailsWithTheKindsCode) {
  struct Case {
    DocumentKind kind;
    const char* code;
  };
  const Case kinds[] = {
      {DocumentKind::Receipt, "abaninja/receipt-url-failed"},
      {DocumentKind::Invoice, "abaninja/invoice-url-failed"},
      {DocumentKind::CreditNote, "abaninja/credit-note-url-failed"},
      {DocumentKind::SupplierCreditNote, "abaninja/supplier-credit-note-url-failed"},
      {DocumentKind::Journal, "abaninja/journal-url-failed"},
  };
  // Each kind reads a different field, so one answer carries the fields of all of them. The three
  // answers cover a missing field, one of the wrong type and a null, all under status 200.
  const char* answers[] = {
      R"({"data": {}})",
      R"({"data": {"pdf_url": 5, "downloadUrl": 5, "documents": [{"documentUrl": 5}], "url": 5}})",
      R"({"data": {"pdf_url": null, "downloadUrl": null, "documents": [{"documentUrl": null}],
                    "url": null}})",
  };
  for (const Case& c : kinds) {
    // Listed before a fault is set, because the pattern below matches any path with "accounts/" in
    // it and could spoil the listing too.
    const Document document = listed(c.kind);
    for (const char* answer : answers) {
      SCOPED_TRACE(std::string(c.code) + " " + answer);
      // Removes the previous answer, so that the one added next is the only fault in force.
      fake.clear_faults();
      fake.add_fault("*accounts/*", {.status = 200, .body = answer});
      EXPECT_EQ(app_error_of([&] { resolve_pdf_url(client(), tenant, document); }).code(), c.code);
    }
    // A failed request must give the same code as a successful one with an unusable body.
    fake.clear_faults();
    fake.add_fault("*accounts/*", {.status = 500});
    EXPECT_EQ(app_error_of([&] { resolve_pdf_url(client(), tenant, document); }).code(), c.code);
    fake.clear_faults();
  }
}

// Whatever its form, the link is the fetch's to refuse (as a failed fetch),
// not the link request's: it comes back exactly as AbaNinja wrote it.
TEST_F(PdfLinkTest, ALinkOfAnyFormIsHandedOnAsItIs) {
  const DocumentKind kinds[] = {DocumentKind::Receipt, DocumentKind::Invoice,
                                DocumentKind::CreditNote, DocumentKind::SupplierCreditNote,
                                DocumentKind::Journal};
  const std::string links[] = {
      "file:///etc/passwd",
      "ftp://127.0.0.1/x.pdf",
      "/files/x.pdf",
      "files/x.pdf",
      "http://[::1/x.pdf",
      "",
      " https://cdn.example/x.pdf",
  };
  const net::HttpClient plain;
  for (const DocumentKind kind : kinds) {
    fake.clear_faults();
    const Document document = listed(kind);
    for (const std::string& link : links) {
      SCOPED_TRACE(std::to_string(static_cast<int>(kind)) + " " + link);
      // The inner braces make documents an array with one object, the same shape as the real
      // answer. With the link in all four fields, one body serves each kind.
      const nlohmann::json data = {{"pdf_url", link},
                                   {"downloadUrl", link},
                                   {"documents", {{{"documentUrl", link}}}},
                                   {"url", link}};
      fake.clear_faults();
      fake.add_fault("*accounts/*", {.status = 200, .body = nlohmann::json{{"data", data}}.dump()});
      EXPECT_EQ(resolve_pdf_url(client(), tenant, document), link);
      // The HTTP layer refuses it before anything is sent.
      try {
        plain.send({net::Method::Get, link, {}, std::nullopt});
        // Reached only if send() returned. An HttpError of another kind fails the check below, and
        // an exception of any other type ends the test as a failure.
        ADD_FAILURE() << "fetched";
      } catch (const net::HttpError& error) {
        EXPECT_EQ(error.kind(), net::HttpErrorKind::Builder);
      }
    }
  }
  fake.clear_faults();
}

TEST_F(PdfLinkTest, AHostileRemoteIdStaysOneSegment) {
  Document document = listed(DocumentKind::Receipt);
  // Put in unencoded, this id would climb three segments, past 1234, receipts and the tenant, and
  // ask for /webapi/accounts/accounts with a query.
  document.remote_id = "1234/../../../accounts?x=#";
  EXPECT_EQ(app_error_of([&] { resolve_pdf_url(client(), tenant, document); }).code(),
            "abaninja/receipt-url-failed");  // no such receipt
  // The log still holds the listing's requests, so the last one is taken. Slashes, the question
  // mark, the equals sign and the hash are encoded, while dots stay as they are.
  EXPECT_EQ(fake.requests().back().target,
            std::string("/webapi/accounts/") + tenant +
                "/receipts/1234%2F..%2F..%2F..%2Faccounts%3Fx%3D%23");
}

TEST_F(PdfLinkTest, WithoutATokenNothingIsAsked) {
  const Document document = listed(DocumentKind::Invoice);
  fake.clear_log();
  // Clients share this token source by pointer, so the flag reaches the client made on the next
  // line. It is set after the listing, which needs a token itself.
  tokens->signed_out = true;
  EXPECT_EQ(app_error_of([&] { resolve_pdf_url(client(), tenant, document); }).code(),
            "abaninja/login-required");
  EXPECT_TRUE(fake.requests().empty());
}

}  // namespace
}  // namespace quillbay::abaninja::api
