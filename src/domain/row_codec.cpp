#include "domain/row_codec.h"

#include <limits>

namespace quillbay::domain {
namespace {

using sqlite::Value;

[[noreturn]] void mismatched(std::string_view type, std::string_view expected,
                             const Value& stored) {
  throw DecodeError("mismatched types; " + std::string(type) + " (as SQL type " +
                    std::string(expected) + ") is not compatible with SQL type " +
                    std::string(sqlite::type_name(stored)));
}

std::string read_text(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) mismatched("std::string", "TEXT", value);
  return *text;
}

std::optional<std::string> read_optional_text(const Value& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) return std::nullopt;
  return read_text(value);
}

Date read_date(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) mismatched("Date", "TEXT", value);
  return parse_date(*text);
}

// The FLOAT column gives REAL; an INTEGER written by hand reads as well.
std::optional<double> read_optional_amount(const Value& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) return std::nullopt;
  if (const auto* real = std::get_if<double>(&value)) return *real;
  if (const auto* integer = std::get_if<std::int64_t>(&value)) return static_cast<double>(*integer);
  mismatched("double", "REAL", value);
}

template <class E>
E read_enum(const Value& value) {
  const auto* integer = std::get_if<std::int64_t>(&value);
  if (!integer) mismatched(EnumTraits<E>::name, "INTEGER", value);
  if (*integer < 0 || *integer > std::numeric_limits<std::uint8_t>::max()) {
    throw DecodeError("out of range integral type conversion attempted");
  }
  if (const auto known = enum_from_number<E>(static_cast<std::uint8_t>(*integer))) return *known;
  throw DecodeError("invalid value " + std::to_string(*integer) + " for enum " +
                    std::string(EnumTraits<E>::name));
}

template <class Read>
auto read_column(const sqlite::Row& row, std::string_view column, Read read) {
  const Value& value = row.at(column);
  try {
    return read(value);
  } catch (const DecodeError& error) {
    throw DecodeError("error occurred while decoding column \"" + std::string(column) +
                      "\": " + error.what());
  }
}

}  // namespace

// Designated initialisers run in order, so the columns are read in order.
Document document_from_row(const sqlite::Row& row) {
  return Document{
      .uuid = read_column(row, "uuid", read_text),
      .kind = read_column(row, "kind", read_enum<DocumentKind>),
      .date = read_column(row, "date", read_date),
      .file_name = read_column(row, "file_name", read_text),
      .remote_id = read_column(row, "remote_id", read_text),
      .number = read_column(row, "number", read_text),
      .receiver = read_column(row, "receiver", read_optional_text),
      .amount = read_column(row, "amount", read_optional_amount),
      .currency = read_column(row, "currency", read_optional_text),
  };
}

DownloadConfig download_config_from_row(const sqlite::Row& row) {
  return DownloadConfig{
      .language = read_column(row, "language", read_enum<Language>),
      .tenant_id = read_column(row, "tenant_id", read_text),
      .tenant_name = read_column(row, "tenant_name", read_text),
      .range_from = read_column(row, "range_from", read_date),
      .range_to = read_column(row, "range_to", read_date),
      .destination = read_column(row, "destination", read_text),
      .swidoc = read_column(row, "swidoc", read_enum<SwidocMode>),
  };
}

std::vector<Value> document_values(const Document& document) {
  return {document.uuid,
          to_sql_value(document.kind),
          to_sql_value(document.date),
          document.file_name,
          document.remote_id,
          document.number,
          to_sql_value(document.receiver),
          to_sql_value(document.amount),
          to_sql_value(document.currency)};
}

std::vector<Value> download_config_values(const DownloadConfig& config) {
  return {to_sql_value(config.language),
          config.tenant_id,
          config.tenant_name,
          to_sql_value(config.range_from),
          to_sql_value(config.range_to),
          config.destination,
          to_sql_value(config.swidoc)};
}

Value to_sql_value(const Date& date) { return format_date(date); }

Value to_sql_value(const std::optional<std::string>& text) {
  if (!text) return nullptr;
  return *text;
}

Value to_sql_value(const std::optional<double>& number) {
  if (!number) return nullptr;
  return *number;
}

}  // namespace quillbay::domain
