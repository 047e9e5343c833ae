#pragma once
// AbaNinja records become the Document rows that a download job stores,
// names and fetches.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "abaninja/api/records.h"
#include "domain/types.h"

namespace quillbay::abaninja::api::convert {

// Which id of a report entry names its document in the PDF link path.
using RemoteIdRule = std::string (*)(const AbaInvoice& record);
// `invoice_id` in decimal.
std::string remote_id_from_invoice_id(const AbaInvoice& record);
// `invoice_uuid` unchanged.
std::string remote_id_from_invoice_uuid(const AbaInvoice& record);

// Throw AppError (abaninja/parse-date-failed) when the date does not read.
domain::Document convert_report(const AbaInvoice& record, domain::DocumentKind kind,
                                RemoteIdRule remote_id);
domain::Document convert_supplier_credit_note(const AbaSupplierCreditNote& record);
// The bookings of one journal document (one `document_id`), in the order they
// arrived. Throws AppError (abaninja/parse-date-failed) when no booking's
// date reads, none at all included.
domain::Document convert_journal_document(std::span<const AbaJournalEntry> entries);

// date_number.pdf, or date_number_receiver.pdf when there is a receiver (an
// empty one too); number and receiver pass through the file-name cleaner.
std::string document_file_name(const domain::Date& date, std::string_view number,
                               const std::optional<std::string>& receiver);

// A new random version-4 UUID, lower-case and hyphenated (36 characters).
std::string new_document_uuid();

}  // namespace quillbay::abaninja::api::convert
