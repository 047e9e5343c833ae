#include "abaninja/api/records.h"

#include "domain/json_codec.h"

namespace quillbay::abaninja::api {
namespace {

using domain::DecodeError;
using domain::throw_invalid_type;
using nlohmann::json;

// Builds a path from the inside out. "[2]" before "invoice_id" gives "[2].invoice_id"; "data"
// before that gives "data[2].invoice_id", with no dot because an index follows its key directly.
std::string join_path(std::string_view step, const std::string& inner) {
  if (inner.empty()) return std::string(step);
  if (inner.front() == '[') return std::string(step) + inner;
  return std::string(step) + "." + inner;
}

}  // namespace

// The base is initialised before the members, so the message is put together from both strings
// before they are moved from.
AnswerError::AnswerError(std::string path, std::string reason)
    : DecodeError(path + ": " + reason), path_(std::move(path)), reason_(std::move(reason)) {}

// An error that already has a path is rebuilt from path() and reason(), not from what(), or the
// inner path would appear twice in the text.
void throw_within(std::string_view step, const domain::DecodeError& inner) {
  if (const auto* placed = dynamic_cast<const AnswerError*>(&inner)) {
    throw AnswerError(join_path(step, placed->path()), placed->reason());
  }
  // The first level above the failure: the plain error's whole text becomes the reason.
  throw AnswerError(std::string(step), inner.what());
}

// Keeps a reference to `value`, so the JSON must outlive the reader. The readers below use it only
// as a local or a temporary within one call.
RecordReader::RecordReader(const json& value, std::string_view record) : value_(value) {
  if (!value.is_object()) throw_invalid_type(value, "struct " + std::string(record));
}

// A key whose value is null is found like any other, so required() hands the null to the type's
// reader, which refuses it.
const json* RecordReader::find(const char* key) const {
  const auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

// The key goes into the reason, not into the path, which ends at the object that lacks it:
// "data[2]: missing field `uuid`".
void RecordReader::missing(const char* key) {
  throw DecodeError("missing field `" + std::string(key) + "`");
}

void require_array(const json& value) {
  if (!value.is_array()) throw_invalid_type(value, "a sequence");
}

// Repeated keys have to be caught during parsing, because the finished JSON object holds each key
// once.
json parse_answer(std::string_view body) { return domain::parse_json_strict(body); }

void read_json(const json& value, std::string& out) {
  out = domain::read_scalar<std::string>(value, "a string");
}

void read_json(const json& value, std::uint32_t& out) {
  out = domain::read_scalar<std::uint32_t>(value, "u32");
}

void read_json(const json& value, std::uint64_t& out) {
  out = domain::read_scalar<std::uint64_t>(value, "u64");
}

// `meta` may be absent from the envelope, but once it is an object both counts must be there; an
// empty object fails the answer.
void read_json(const json& value, AbaMeta& out) {
  const RecordReader fields(value, "AbaMeta");
  fields.required("max_page", out.max_page);
  fields.required("total_entries", out.total_entries);
}

void read_json(const json& value, AbaTenant& out) {
  const RecordReader fields(value, "AbaTenant");
  fields.required("uuid", out.uuid);
  fields.required("name", out.name);
  fields.optional("initials", out.initials);
  fields.optional("initials_color", out.initials_color);
  fields.optional("logo_url", out.logo_url);
  fields.optional("locale", out.locale);
}

void read_json(const json& value, AbaInvoice& out) {
  const RecordReader fields(value, "AbaInvoice");
  fields.required("invoice_id", out.invoice_id);
  fields.required("invoice_uuid", out.invoice_uuid);
  fields.required("invoice_number", out.invoice_number);
  fields.required("invoice_date", out.invoice_date);
  fields.optional("receiver", out.receiver);
  // Optional covers only a missing key or null. A JSON number such as 12.5 still fails the answer,
  // because the string reader converts nothing.
  fields.optional("amount", out.amount);
  fields.optional("currency_code", out.currency_code);
}

void read_json(const json& value, AbaSupplierCreditNote& out) {
  const RecordReader fields(value, "AbaSupplierCreditNote");
  fields.required("uuid", out.uuid);
  fields.required("invoice_number", out.invoice_number);
  fields.required("invoice_date", out.invoice_date);
  fields.optional("receiver", out.receiver);
  fields.optional("amount", out.amount);
  fields.optional("currency_code", out.currency_code);
}

void read_json(const json& value, AbaAccountingYear& out) {
  const RecordReader fields(value, "AbaAccountingYear");
  fields.required("id", out.id);
  fields.required("financial_year_start", out.financial_year_start);
  fields.required("financial_year_end", out.financial_year_end);
}

void read_json(const json& value, AbaJournalEntry& out) {
  const RecordReader fields(value, "AbaJournalEntry");
  fields.required("booking_number", out.booking_number);
  fields.optional("receiver_name", out.receiver_name);
  // Required even for a booking without a document: that case is written as 0, so a missing key is
  // an error.
  fields.required("document_id", out.document_id);
  fields.optional("amount", out.amount);
  fields.optional("currency_code", out.currency_code);
  fields.required("valuta_date", out.valuta_date);
  fields.optional("reference", out.reference);
}

void read_json(const json& value, AbaReceipt& out) {
  RecordReader(value, "AbaReceipt").required("pdf_url", out.pdf_url);
}

void read_json(const json& value, AbaInvoicePdf& out) {
  RecordReader(value, "AbaInvoicePdf").required("downloadUrl", out.download_url);
}

void read_json(const json& value, AbaDocument& out) {
  RecordReader(value, "AbaDocument").required("documentUrl", out.document_url);
}

// An empty array is accepted, so a caller must check before it takes the first entry. One bad
// entry fails the whole list.
void read_json(const json& value, AbaDocuments& out) {
  RecordReader(value, "AbaDocuments").required("documents", out.documents);
}

void read_json(const json& value, AbaJournalDocument& out) {
  RecordReader(value, "AbaJournalDocument").required("url", out.url);
}

}  // namespace quillbay::abaninja::api
