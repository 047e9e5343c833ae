#include "abaninja/api/pdf_links.h"

#include <nlohmann/json.hpp>

#include "domain/app_error.h"

namespace quillbay::abaninja::api {
namespace {

using domain::Document;

std::string receipt_link(const AbaClient& client, std::string_view tenant,
                         const Document& document) {
  const std::string url =
      client.url({"webapi", "accounts", tenant, "receipts", document.remote_id});
  return client.get_json<AbaReceipt>(url, "abaninja/receipt-url-failed").data.pdf_url;
}

std::string invoice_link(const AbaClient& client, std::string_view tenant,
                         const Document& document) {
  const std::string url = client.url({"accounts", tenant, "documents", "v2", "invoices",
                                      document.remote_id, "actions", "downloadPdf"});
  return client.patch_json<AbaInvoicePdf>(url, "abaninja/invoice-url-failed").data.download_url;
}

std::string credit_note_link(const AbaClient& client, std::string_view tenant,
                             const Document& document) {
  // Here the path names no action, so the body does, along with the document's date. The id is the
  // decimal invoice_id.
  return client
      .patch_json<AbaInvoicePdf>(credit_note_url(client, tenant, document.remote_id),
                                 "abaninja/credit-note-url-failed",
                                 serialize_pdf_action_body(document.date))
      .data.download_url;
}

std::string supplier_credit_note_link(const AbaClient& client, std::string_view tenant,
                                      const Document& document) {
  constexpr std::string_view code = "abaninja/supplier-credit-note-url-failed";
  const std::string url = client.url(
      {"accounts", tenant, "documents", "v2", "supplier-credit-notes", document.remote_id});
  const auto documents = client.get_json<AbaDocuments>(url, code).data.documents;
  // back() on an empty vector is undefined behaviour, so an answer that lists no documents has to
  // end here.
  if (documents.empty()) {
    throw new_app_error(code, "no docment found for supplier credit note " + document.remote_id);
  }
  // When several documents are listed, the last one in the order of the answer is taken.
  return documents.back().document_url;
}

std::string journal_link(const AbaClient& client, std::string_view tenant,
                         const Document& document) {
  const std::string url = client.url(
      {"webapi", "accounts", tenant, "pagination", "accounting", "document", document.remote_id});
  return client.get_json<AbaJournalDocument>(url, "abaninja/journal-url-failed").data.url;
}

}  // namespace

std::string resolve_pdf_url(const AbaClient& client, std::string_view tenant,
                            const Document& document) {
  switch (document.kind) {
    case domain::DocumentKind::Receipt:
      return receipt_link(client, tenant, document);
    case domain::DocumentKind::Invoice:
      return invoice_link(client, tenant, document);
    case domain::DocumentKind::CreditNote:
      return credit_note_link(client, tenant, document);
    case domain::DocumentKind::SupplierCreditNote:
      return supplier_credit_note_link(client, tenant, document);
    case domain::DocumentKind::Journal:
      return journal_link(client, tenant, document);
  }
  return {};
}

// Credit notes are addressed under "invoices" here, although their report list is called
// "credit_notes".
std::string credit_note_url(const AbaClient& client, std::string_view tenant,
                            std::string_view remote_id) {
  return client.url({"webapi", "accounts", tenant, "invoices", remote_id});
}

std::string serialize_pdf_action_body(const domain::Date& invoice_date) {
  // ordered_json writes keys in the order they are added, so "action" comes before "invoice_date"
  // in the text.
  nlohmann::ordered_json body;
  body["action"] = "downloadPdf";
  body["invoice_date"] = domain::format_date(invoice_date);
  return body.dump();
}

}  // namespace quillbay::abaninja::api
