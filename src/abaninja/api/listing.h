#pragma once
// The documents of one tenant and date range, kind by kind, as the download
// job lists them. Every operation pages from page 1 and fails as a whole:
// nothing of what was gathered before a failure is returned.
#include <string>
#include <string_view>
#include <vector>

#include "abaninja/api/aba_client.h"
#include "abaninja/api/convert/documents.h"
#include "domain/types.h"

namespace quillbay::abaninja::api {

// One of the three report lists.
struct ReportKind {
  std::string_view path_word;  // "receipts", "invoices" or "credit_notes"
  domain::DocumentKind kind;
  convert::RemoteIdRule remote_id;
  std::string_view error_code;
};

inline constexpr ReportKind receipts_report{"receipts", domain::DocumentKind::Receipt,
                                            convert::remote_id_from_invoice_id,
                                            "abaninja/get-receipts-failed"};
inline constexpr ReportKind invoices_report{"invoices", domain::DocumentKind::Invoice,
                                            convert::remote_id_from_invoice_uuid,
                                            "abaninja/get-invoices-failed"};
inline constexpr ReportKind credit_notes_report{"credit_notes", domain::DocumentKind::CreditNote,
                                                convert::remote_id_from_invoice_id,
                                                "abaninja/get-credit-notes-failed"};

// The documents of one report list dated from..to (both included), in the
// order of pages and records. Throws AppError (the report's code,
// abaninja/parse-date-failed, or the token's or network code).
std::vector<domain::Document> list_reports(const AbaClient& client, std::string_view tenant,
                                           const ReportKind& report, const domain::Date& from,
                                           const domain::Date& to);

// Kind SupplierCreditNote; abaninja/get-supplier-credit-notes-failed.
std::vector<domain::Document> list_supplier_credit_notes(const AbaClient& client,
                                                         std::string_view tenant,
                                                         const domain::Date& from,
                                                         const domain::Date& to);

// One Journal document per journal document of each accounting year that
// overlaps the range, asked only for the overlapping part; years in the
// order of the answer. abaninja/get-journal-failed.
std::vector<domain::Document> list_journal(const AbaClient& client, std::string_view tenant,
                                           const domain::Date& from, const domain::Date& to);

// False exactly when the tenant's only module is "Starter";
// abaninja/get-journal-failed.
bool has_extended_modules(const AbaClient& client, std::string_view tenant);

}  // namespace quillbay::abaninja::api
