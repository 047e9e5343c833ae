#pragma once
// The shared records as rows of `documents` and `downloads`: reading them
// back column by column, and the values to bind when writing them.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "domain/types.h"
#include "sqlite/database.h"

namespace quillbay::domain {

// One column of a record's row: its name, how the field is read from the
// stored value (throws DecodeError) and the value written for it. A record's
// mapping lists every field's column once, in declaration order; it is the
// one place that ties the fields to their columns, both ways.
template <class Record>
struct Column {
  std::string_view name;
  void (*read)(Record& record, const sqlite::Value& stored);
  sqlite::Value (*value)(const Record& record);
};

// uuid, kind, date, file_name, remote_id, number, receiver, amount, currency.
extern const std::array<Column<Document>, 9> document_columns;
// language, tenant_id, tenant_name, range_from, range_to, destination, swidoc.
extern const std::array<Column<DownloadConfig>, 7> download_config_columns;

// Reads the mapping's columns in its order; other columns are not read. NULL
// in receiver, amount or currency gives absent. The first column that does
// not read stops the read with DecodeError "error occurred while decoding
// column \"kind\": ..."; a missing column throws sqlite::Error naming it.
Document document_from_row(const sqlite::Row& row);
DownloadConfig download_config_from_row(const sqlite::Row& row);

// The value that the mapping writes in `column`; std::out_of_range for a
// column that is not the record's.
sqlite::Value column_value(const Document& document, std::string_view column);
sqlite::Value column_value(const DownloadConfig& config, std::string_view column);

// Single values to bind: enumerations as INTEGER, dates as "%Y-%m-%d" TEXT,
// absent optional fields as NULL.
template <class E>
requires std::is_enum_v<E> sqlite::Value to_sql_value(E value) {
  return std::int64_t{to_number(value)};
}
sqlite::Value to_sql_value(const Date& date);
sqlite::Value to_sql_value(const std::optional<std::string>& text);
sqlite::Value to_sql_value(const std::optional<double>& number);

}  // namespace quillbay::domain
