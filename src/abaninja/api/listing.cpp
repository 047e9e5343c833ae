#include "abaninja/api/listing.h"

#include <algorithm>
#include <map>

#include "abaninja/api/convert/dates.h"
#include "abaninja/api/paging.h"

namespace quillbay::abaninja::api {
namespace {

using domain::Date;
using domain::Document;

constexpr std::string_view get_supplier_credit_notes_failed =
    "abaninja/get-supplier-credit-notes-failed";
constexpr std::string_view get_journal_failed = "abaninja/get-journal-failed";

// The query pairs after `page` and `per_page` differ per list; the order of
// all of them is what the API expects.
net::FormPairs report_query(const Date& from, const Date& to, std::uint64_t page) {
  // Between the pages of one list only the page number changes. Range, sorting and page size have
  // to stay the same, or entries could shift between pages and be missed or repeated.
  return {{"date_range_from", domain::format_date(from)},
          {"date_range_to", domain::format_date(to)},
          {"status", "all"},
          {"direction", "ASC"},
          {"per_page", std::to_string(per_page)},
          {"sort", "invoice_date"},
          {"page", std::to_string(page)}};
}

net::FormPairs supplier_credit_note_query(const Date& from, const Date& to, std::uint64_t page) {
  // The sort is descending here, unlike in report_query, and list_supplier_credit_notes keeps the
  // order in which records arrive.
  return {{"sort", "raw_invoice_date"},
          {"direction", "DESC"},
          {"page", std::to_string(page)},
          {"per_page", std::to_string(per_page)},
          {"extend_search[raw_invoice_date_DATE_FROM]", domain::format_date(from)},
          {"extend_search[raw_invoice_date_DATE_TO]", domain::format_date(to)},
          {"active_search", "extend"}};
}

net::FormPairs journal_query(const Date& from, const Date& to, std::uint64_t page) {
  // The dates are those of the overlap with one accounting year, not the full range the caller
  // asked for.
  return {{"page", std::to_string(page)},
          {"per_page", std::to_string(per_page)},
          {"extend_search[valuta_date_DATE_FROM]", domain::format_date(from)},
          {"extend_search[valuta_date_DATE_TO]", domain::format_date(to)},
          {"show_year", "1"},
          {"canceled_bookings", "1"},
          {"show_twisted", "1"}};
}

// The part of from..to that lies within one accounting year, none when they
// do not overlap.
struct Span {
  Date from;
  Date to;
};

std::optional<Span> overlap(const Date& from, const Date& to, const Date& start, const Date& end) {
  // Both ends count as inside, so a year that starts on the very day the range ends still overlaps
  // by that one day.
  if (start > to || end < from) return std::nullopt;
  // For a range of 2023-11-01 to 2024-02-15 and a year of 2024-01-01 to 2024-12-31, this gives
  // 2024-01-01 to 2024-02-15.
  return Span{std::max(from, start), std::min(to, end)};
}

// The bookings of one accounting year grouped by journal document, each
// group in the order its bookings arrived; bookings without a document
// (document_id 0) are dropped.
std::map<std::uint64_t, std::vector<AbaJournalEntry>> journal_groups(const AbaClient& client,
                                                                     std::string_view tenant,
                                                                     const AbaAccountingYear& year,
                                                                     const Span& span) {
  const std::string year_id = std::to_string(year.id);
  std::map<std::uint64_t, std::vector<AbaJournalEntry>> groups;
  for_each_page(
      [&](std::uint64_t page) {
        const std::string url = client.url(
            {"webapi", "accounts", tenant, "pagination", "accounting", "journal", year_id},
            journal_query(span.from, span.to, page));
        return client.get_json<std::vector<AbaJournalEntry>>(url, get_journal_failed);
      },
      [&](std::vector<AbaJournalEntry> entries) {
        for (AbaJournalEntry& entry : entries) {
          if (entry.document_id != 0) groups[entry.document_id].push_back(std::move(entry));
        }
      });
  return groups;
}

}  // namespace

std::vector<Document> list_reports(const AbaClient& client, std::string_view tenant,
                                   const ReportKind& report, const Date& from, const Date& to) {
  std::vector<Document> documents;
  for_each_page(
      [&](std::uint64_t page) {
        const std::string url =
            client.url({"webapi", "accounts", tenant, "pagination", "reports", report.path_word},
                       report_query(from, to, page));
        return client.get_json<std::vector<AbaInvoice>>(url, report.error_code);
      },
      [&](const std::vector<AbaInvoice>& records) {
        for (const AbaInvoice& record : records) {
          // A record whose date does not read throws from here and ends the whole list; it is not
          // skipped.
          documents.push_back(convert::convert_report(record, report.kind, report.remote_id));
        }
      });
  return documents;
}

std::vector<Document> list_supplier_credit_notes(const AbaClient& client, std::string_view tenant,
                                                 const Date& from, const Date& to) {
  std::vector<Document> documents;
  for_each_page(
      [&](std::uint64_t page) {
        const std::string url = client.url(
            {"webapi", "accounts", tenant, "pagination", "suppliers", "supplier-credit-notes"},
            supplier_credit_note_query(from, to, page));
        return client.get_json<std::vector<AbaSupplierCreditNote>>(
            url, get_supplier_credit_notes_failed);
      },
      [&](const std::vector<AbaSupplierCreditNote>& records) {
        for (const AbaSupplierCreditNote& record : records) {
          documents.push_back(convert::convert_supplier_credit_note(record));
        }
      });
  return documents;
}

std::vector<Document> list_journal(const AbaClient& client, std::string_view tenant,
                                   const Date& from, const Date& to) {
  // The years come from a single request without paging, made before any journal page is fetched.
  const auto years =
      client
          .get_json<std::vector<AbaAccountingYear>>(
              client.url({"webapi", "accounts", tenant, "accounting_years"}), get_journal_failed)
          .data;
  std::vector<Document> documents;
  for (const AbaAccountingYear& year : years) {
    // Both bounds are parsed before the overlap is tested, so an unreadable date fails the whole
    // listing even when that year lies outside the range.
    const Date start = convert::parse_iso_date(year.financial_year_start);
    const Date end = convert::parse_iso_date(year.financial_year_end);
    const std::optional<Span> span = overlap(from, to, start, end);
    // A year outside the range costs no journal request.
    if (!span) continue;
    // The loop keeps the returned map alive until it ends, so `entries` can safely refer into it.
    // Grouping is done per year: the same document_id found in two years gives two Documents.
    for (const auto& [document_id, entries] : journal_groups(client, tenant, year, *span)) {
      documents.push_back(convert::convert_journal_document(entries));
    }
  }
  return documents;
}

bool has_extended_modules(const AbaClient& client, std::string_view tenant) {
  const auto modules = client
                           .get_json<std::vector<std::string>>(
                               client.url({"webapi", "accounts", tenant, "definitions", "modules"}),
                               get_journal_failed)
                           .data;
  return !(modules.size() == 1 && modules.front() == "Starter");
}

}  // namespace quillbay::abaninja::api
