#include "abaninja/api/convert/documents.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "abaninja/api/convert/amounts.h"
#include "abaninja/api/convert/dates.h"
#include "domain/app_error.h"
#include "domain/file_name.h"
#include "domain/uuid.h"

namespace quillbay::abaninja::api::convert {
namespace {

using domain::Document;
using domain::DocumentKind;

// The fields that reports and supplier credit notes share.
struct InvoiceFields {
  // These are references into the record being converted, so the struct must not outlive it. The
  // callers build it as a temporary within the call to convert_invoice.
  const std::string& invoice_number;
  const std::string& invoice_date;
  const std::optional<std::string>& receiver;
  const std::optional<std::string>& amount;
  const std::optional<std::string>& currency_code;
};

Document convert_invoice(const InvoiceFields& record, DocumentKind kind, std::string remote_id) {
  Document document;
  // The date comes first because the file name is built from it, and an unreadable one throws
  // before a UUID is generated.
  document.date = parse_record_date(record.invoice_date);
  document.uuid = new_document_uuid();
  document.remote_id = std::move(remote_id);
  document.file_name = document_file_name(document.date, record.invoice_number, record.receiver);
  document.number = record.invoice_number;
  document.receiver = record.receiver;
  // An amount that does not read is left empty, yet the currency is still carried over below;
  // journal documents set the two together or not at all.
  document.amount = record.amount ? parse_amount(*record.amount) : std::nullopt;
  document.currency = record.currency_code;
  document.kind = kind;
  return document;
}

// The earliest valuta date that reads; an entry whose date does not read is
// passed over (parse_iso_date has logged it). None reading fails with the
// last of those errors, so nothing more is logged.
domain::Date earliest_valuta_date(std::span<const AbaJournalEntry> entries) {
  std::optional<domain::Date> earliest;
  std::optional<AppError> last_failure;
  for (const AbaJournalEntry& entry : entries) {
    try {
      const domain::Date date = parse_iso_date(entry.valuta_date);
      if (!earliest || date < *earliest) earliest = date;
    } catch (const AppError& error) {
      // Copied, because the caught error does not outlast this handler and may have to be thrown
      // after the loop.
      last_failure = error;
    }
  }
  if (earliest) return *earliest;
  // With at least one entry, either a date was read or an error was kept, so last_failure holds a
  // value here. An empty span would break that.
  throw *last_failure;
}

// Sorts as numbers, not as text, so 9 comes before 10. Duplicates stay: 12, 9 and 12 joined with
// "_" give "9_12_12".
std::string join_sorted_booking_numbers(std::span<const AbaJournalEntry> entries,
                                        std::string_view separator) {
  std::vector<std::uint32_t> numbers;
  for (const AbaJournalEntry& entry : entries) numbers.push_back(entry.booking_number);
  std::sort(numbers.begin(), numbers.end());
  std::string joined;
  for (const std::uint32_t number : numbers) {
    if (!joined.empty()) joined += separator;
    joined += std::to_string(number);
  }
  return joined;
}

// Takes the first name that is present, even an empty one, whereas first_reference passes over
// empty text.
std::optional<std::string> first_receiver_name(std::span<const AbaJournalEntry> entries) {
  for (const AbaJournalEntry& entry : entries) {
    if (entry.receiver_name) return entry.receiver_name;
  }
  return std::nullopt;
}

// Skipping empty references matters for the file name: an empty one would still count as a
// receiver there and add a trailing underscore.
std::optional<std::string> first_reference(std::span<const AbaJournalEntry> entries) {
  for (const AbaJournalEntry& entry : entries) {
    if (entry.reference && !entry.reference->empty()) return entry.reference;
  }
  return std::nullopt;
}

// Amount and currency come together: a positive sum of the readable amounts,
// every booking in one and the same currency.
void set_journal_total(Document& document, std::span<const AbaJournalEntry> entries) {
  double sum = 0;
  for (const AbaJournalEntry& entry : entries) {
    if (!entry.amount) continue;
    if (const auto amount = parse_amount(*entry.amount)) sum += *amount;
  }
  // front() requires at least one entry, a condition the caller of convert_journal_document has to
  // meet.
  const std::optional<std::string>& currency = entries.front().currency_code;
  // The test for presence is needed because two empty optionals compare equal: bookings that all
  // lack a currency would otherwise count as sharing one.
  const bool one_currency = std::all_of(entries.begin(), entries.end(), [&](const auto& entry) {
    return entry.currency_code && entry.currency_code == currency;
  });
  // Bookings of 100 and -100 sum to 0, so both fields stay empty; the same happens when one
  // booking is in CHF and another in EUR.
  if (sum > 0 && one_currency) {
    document.amount = sum;
    document.currency = currency;
  }
}

}  // namespace

std::string remote_id_from_invoice_id(const AbaInvoice& record) {
  return std::to_string(record.invoice_id);
}

std::string remote_id_from_invoice_uuid(const AbaInvoice& record) { return record.invoice_uuid; }

// The rule is a function pointer called here, so each report kind decides which id later goes into
// its link request.
Document convert_report(const AbaInvoice& record, DocumentKind kind, RemoteIdRule remote_id) {
  return convert_invoice({record.invoice_number, record.invoice_date, record.receiver,
                          record.amount, record.currency_code},
                         kind, remote_id(record));
}

Document convert_supplier_credit_note(const AbaSupplierCreditNote& record) {
  return convert_invoice({record.invoice_number, record.invoice_date, record.receiver,
                          record.amount, record.currency_code},
                         DocumentKind::SupplierCreditNote, record.uuid);
}

Document convert_journal_document(std::span<const AbaJournalEntry> entries) {
  // No booking, no date: the listing never groups none, but a caller might.
  if (entries.empty()) {
    throw new_app_error("abaninja/parse-date-failed", "a journal document without bookings");
  }
  Document document;
  document.date = earliest_valuta_date(entries);
  document.number = join_sorted_booking_numbers(entries, " ");
  document.receiver = first_receiver_name(entries);
  set_journal_total(document, entries);
  document.remote_id = std::to_string(entries.front().document_id);
  document.file_name = document_file_name(document.date, join_sorted_booking_numbers(entries, "_"),
                                          first_reference(entries));
  document.uuid = new_document_uuid();
  document.kind = DocumentKind::Journal;
  return document;
}

std::string document_file_name(const domain::Date& date, std::string_view number,
                               const std::optional<std::string>& receiver) {
  // Each part is cleaned by itself before the underscores and the extension are added, so the
  // cleaner does not see the assembled name.
  std::string name = domain::format_date(date) + "_" + domain::sanitize_file_name(number);
  if (receiver) name += "_" + domain::sanitize_file_name(*receiver);
  return name + ".pdf";
}

std::string new_document_uuid() {
  return or_app_error("abaninja/uuid-failed", [] { return domain::new_uuid_v4(); });
}

}  // namespace quillbay::abaninja::api::convert
