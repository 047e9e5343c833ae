#pragma once
// The records of AbaNinja's web-API answers and their strict reader: keys a
// record does not name are ignored; a missing required key, a key given twice
// or a value of the wrong JSON type makes the whole answer unreadable.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/types.h"

namespace quillbay::abaninja::api {

struct AbaMeta {
  std::uint32_t max_page = 0;  // number of the last page of a paged list
  std::uint32_t total_entries = 0;
};

// The envelope of every answer.
template <class T>
struct AbaResponse {
  T data;
  std::optional<AbaMeta> meta;
};

// An account or a company.
struct AbaTenant {
  std::string uuid;
  std::string name;
  std::optional<std::string> initials;
  std::optional<std::string> initials_color;
  std::optional<std::string> logo_url;
  std::optional<std::string> locale;
};

// One entry of a report list (receipts, invoices, credit notes).
struct AbaInvoice {
  std::uint64_t invoice_id = 0;
  std::string invoice_uuid;
  std::string invoice_number;
  std::string invoice_date;  // in one of several forms
  std::optional<std::string> receiver;
  std::optional<std::string> amount;  // a decimal number written as text
  std::optional<std::string> currency_code;
};

struct AbaSupplierCreditNote {
  std::string uuid;
  std::string invoice_number;
  std::string invoice_date;
  std::optional<std::string> receiver;
  std::optional<std::string> amount;
  std::optional<std::string> currency_code;
};

struct AbaAccountingYear {
  std::uint64_t id = 0;  // the year's number in the journal path
  std::string financial_year_start;
  std::string financial_year_end;
};

// One booking of the journal.
struct AbaJournalEntry {
  std::uint32_t booking_number = 0;
  std::optional<std::string> receiver_name;
  std::uint64_t document_id = 0;  // 0: the booking has no document
  std::optional<std::string> amount;
  std::optional<std::string> currency_code;
  std::string valuta_date;
  std::optional<std::string> reference;
};

// The answers that carry a document's PDF link.
struct AbaReceipt {
  std::string pdf_url;
};
struct AbaInvoicePdf {
  std::string download_url;  // key "downloadUrl"
};
struct AbaDocument {
  std::string document_url;  // key "documentUrl"
};
struct AbaDocuments {
  std::vector<AbaDocument> documents;
};
struct AbaJournalDocument {
  std::string url;
};

// A value that could not be read, with where it sits in the answer, such as
// "data[2].invoice_id: invalid value: integer `-1`, expected u64".
class AnswerError : public domain::DecodeError {
 public:
  AnswerError(std::string path, std::string reason);
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string path_;
  std::string reason_;
};

// Rethrows `inner` as if it were found below `step` (a key, or "[index]").
[[noreturn]] void throw_within(std::string_view step, const domain::DecodeError& inner);

// Readers of one JSON value; each throws domain::DecodeError.
void read_json(const nlohmann::json& value, std::string& out);
void read_json(const nlohmann::json& value, std::uint32_t& out);
void read_json(const nlohmann::json& value, std::uint64_t& out);
void read_json(const nlohmann::json& value, AbaMeta& out);
void read_json(const nlohmann::json& value, AbaTenant& out);
void read_json(const nlohmann::json& value, AbaInvoice& out);
void read_json(const nlohmann::json& value, AbaSupplierCreditNote& out);
void read_json(const nlohmann::json& value, AbaAccountingYear& out);
void read_json(const nlohmann::json& value, AbaJournalEntry& out);
void read_json(const nlohmann::json& value, AbaReceipt& out);
void read_json(const nlohmann::json& value, AbaInvoicePdf& out);
void read_json(const nlohmann::json& value, AbaDocument& out);
void read_json(const nlohmann::json& value, AbaDocuments& out);
void read_json(const nlohmann::json& value, AbaJournalDocument& out);

template <class T>
void read_json(const nlohmann::json& value, std::vector<T>& out);

// The members of one JSON object, read by key.
class RecordReader {
 public:
  // Throws DecodeError when `value` is no object.
  RecordReader(const nlohmann::json& value, std::string_view record);

  template <class T>
  void required(const char* key, T& out) const {
    const nlohmann::json* member = find(key);
    if (!member) missing(key);
    read_member(key, *member, out);
  }

  // A missing key and null both give none.
  template <class T>
  void optional(const char* key, std::optional<T>& out) const {
    const nlohmann::json* member = find(key);
    if (!member || member->is_null()) {
      out.reset();
      return;
    }
    read_member(key, *member, out.emplace());
  }

 private:
  const nlohmann::json* find(const char* key) const;
  [[noreturn]] static void missing(const char* key);

  template <class T>
  static void read_member(const char* key, const nlohmann::json& member, T& out) {
    try {
      read_json(member, out);
    } catch (const domain::DecodeError& error) {
      throw_within(key, error);
    }
  }

  const nlohmann::json& value_;
};

// Throws DecodeError when `value` is no array.
void require_array(const nlohmann::json& value);

template <class T>
void read_json(const nlohmann::json& value, std::vector<T>& out) {
  require_array(value);
  out.clear();
  out.reserve(value.size());
  for (std::size_t index = 0; index < value.size(); ++index) {
    try {
      read_json(value[index], out.emplace_back());
    } catch (const domain::DecodeError& error) {
      throw_within("[" + std::to_string(index) + "]", error);
    }
  }
}

// Parses a whole answer body: JSON with no key repeated anywhere, an object
// with `data` of the expected type and an optional `meta`. Throws DecodeError.
nlohmann::json parse_answer(std::string_view body);

template <class T>
AbaResponse<T> read_response(std::string_view body) {
  const nlohmann::json root = parse_answer(body);
  const RecordReader envelope(root, "AbaResponse");
  AbaResponse<T> response;
  envelope.required("data", response.data);
  envelope.optional("meta", response.meta);
  return response;
}

}  // namespace quillbay::abaninja::api
