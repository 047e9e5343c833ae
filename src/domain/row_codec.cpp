/*
 * Converts stored values of a database row into a Document or DownloadConfig and back, driven by
 * one table of columns per record. Reading starts from a default record and walks the table: each
 * entry hands its value to a strict reader, which throws DecodeError on what it cannot take, and
 * the column's name is put in front of that message. Writing handles a single column, found by
 * name in the same table.
 */
#include "domain/row_codec.h"

#include <limits>
#include <stdexcept>

namespace quillbay::domain {
namespace {

using sqlite::Value;

// Never returns, so the readers below can use their pointer after calling it without a further
// branch.
[[noreturn]] void mismatched(std::string_view type, std::string_view expected,
                             const Value& stored) {
  throw DecodeError("mismatched types; " + std::string(type) + " (as SQL type " +
                    std::string(expected) + ") is not compatible with SQL type " +
                    std::string(sqlite::type_name(stored)));
}

// NULL and numbers are refused, not turned into text; an empty text is accepted.
std::string read_text(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) mismatched("std::string", "TEXT", value);
  return *text;
}

// NULL has to be handled before `read_text`, which would refuse it; an empty text stays present
// and does not become absent.
std::optional<std::string> read_optional_text(const Value& value) {
  if (std::holds_alternative<std::nullptr_t>(value)) return std::nullopt;
  return read_text(value);
}

Date read_date(const Value& value) {
  const auto* text = std::get_if<std::string>(&value);
  if (!text) mismatched("Date", "TEXT", value);
  // Text that is no real date fails in here: "2024-02-30" gives "input is out of range".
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
  // Has to come before the cast to eight bits, which would wrap: 261 would turn into 5 and pass as
  // SwidocMode::_5. A 7 passes this check and is refused below, as no SwidocMode has that number.
  if (*integer < 0 || *integer > std::numeric_limits<std::uint8_t>::max()) {
    throw DecodeError("out of range integral type conversion attempted");
  }
  if (const auto known = enum_from_number<E>(static_cast<std::uint8_t>(*integer))) return *known;
  throw DecodeError("invalid value " + std::to_string(*integer) + " for enum " +
                    std::string(EnumTraits<E>::name));
}

template <class Read>
auto read_column(const sqlite::Row& row, std::string_view column, Read read) {
  // Outside the `try`, so the error for a missing column leaves unchanged and only a value that
  // does not decode gets the prefix.
  const Value& value = row.at(column);
  try {
    return read(value);
  } catch (const DecodeError& error) {
    throw DecodeError("error occurred while decoding column \"" + std::string(column) +
                      "\": " + error.what());
  }
}

template <class Record, std::size_t N>
Record record_from_row(const std::array<Column<Record>, N>& columns, const sqlite::Row& row) {
  // Local until the end: when a column throws, the partly filled record is dropped and the caller
  // gets none of it.
  Record record;
  for (const Column<Record>& column : columns) {
    read_column(row, column.name, [&](const Value& stored) { column.read(record, stored); });
  }
  return record;
}

template <class Record, std::size_t N>
Value value_in(const std::array<Column<Record>, N>& columns, const Record& record,
               std::string_view name) {
  for (const Column<Record>& column : columns) {
    if (column.name == name) return column.value(record);
  }
  throw std::out_of_range("no column " + std::string(name) + " in the record's row");
}

}  // namespace

// The lambdas capture nothing, so they convert to the plain function pointers of Column. Those
// returning a string field need `-> Value`, since their deduced type would be std::string and not
// match the pointer; `to_sql_value` returns a Value already. The array size counts the entries and
// has to change with them.
const std::array<Column<Document>, 9> document_columns{{
    {"uuid", [](Document& d, const Value& v) { d.uuid = read_text(v); },
     [](const Document& d) -> Value { return d.uuid; }},
    {"kind", [](Document& d, const Value& v) { d.kind = read_enum<DocumentKind>(v); },
     [](const Document& d) { return to_sql_value(d.kind); }},
    {"date", [](Document& d, const Value& v) { d.date = read_date(v); },
     [](const Document& d) { return to_sql_value(d.date); }},
    {"file_name", [](Document& d, const Value& v) { d.file_name = read_text(v); },
     [](const Document& d) -> Value { return d.file_name; }},
    {"remote_id", [](Document& d, const Value& v) { d.remote_id = read_text(v); },
     [](const Document& d) -> Value { return d.remote_id; }},
    {"number", [](Document& d, const Value& v) { d.number = read_text(v); },
     [](const Document& d) -> Value { return d.number; }},
    {"receiver", [](Document& d, const Value& v) { d.receiver = read_optional_text(v); },
     [](const Document& d) { return to_sql_value(d.receiver); }},
    {"amount", [](Document& d, const Value& v) { d.amount = read_optional_amount(v); },
     [](const Document& d) { return to_sql_value(d.amount); }},
    {"currency", [](Document& d, const Value& v) { d.currency = read_optional_text(v); },
     [](const Document& d) { return to_sql_value(d.currency); }},
}};

// NULL is refused in each of these columns, since no field of the record is optional.
const std::array<Column<DownloadConfig>, 7> download_config_columns{{
    {"language", [](DownloadConfig& c, const Value& v) { c.language = read_enum<Language>(v); },
     [](const DownloadConfig& c) { return to_sql_value(c.language); }},
    {"tenant_id", [](DownloadConfig& c, const Value& v) { c.tenant_id = read_text(v); },
     [](const DownloadConfig& c) -> Value { return c.tenant_id; }},
    {"tenant_name", [](DownloadConfig& c, const Value& v) { c.tenant_name = read_text(v); },
     [](const DownloadConfig& c) -> Value { return c.tenant_name; }},
    {"range_from", [](DownloadConfig& c, const Value& v) { c.range_from = read_date(v); },
     [](const DownloadConfig& c) { return to_sql_value(c.range_from); }},
    {"range_to", [](DownloadConfig& c, const Value& v) { c.range_to = read_date(v); },
     [](const DownloadConfig& c) { return to_sql_value(c.range_to); }},
    {"destination", [](DownloadConfig& c, const Value& v) { c.destination = read_text(v); },
     [](const DownloadConfig& c) -> Value { return c.destination; }},
    {"swidoc", [](DownloadConfig& c, const Value& v) { c.swidoc = read_enum<SwidocMode>(v); },
     [](const DownloadConfig& c) { return to_sql_value(c.swidoc); }},
}};

Document document_from_row(const sqlite::Row& row) {
  return record_from_row(document_columns, row);
}

DownloadConfig download_config_from_row(const sqlite::Row& row) {
  return record_from_row(download_config_columns, row);
}

Value column_value(const Document& document, std::string_view column) {
  return value_in(document_columns, document, column);
}

Value column_value(const DownloadConfig& config, std::string_view column) {
  return value_in(download_config_columns, config, column);
}

Value to_sql_value(const Date& date) { return format_date(date); }

Value to_sql_value(const std::optional<std::string>& text) {
  // NULL stands for absent alone; an empty text is written as text, so `read_optional_text` gives
  // back what was stored.
  if (!text) return nullptr;
  return *text;
}

Value to_sql_value(const std::optional<double>& number) {
  if (!number) return nullptr;
  return *number;
}

}  // namespace quillbay::domain
