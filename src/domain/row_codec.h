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

// Reads uuid, kind, date, file_name, remote_id, number, receiver, amount,
// currency, in that order; other columns are not read. NULL in the last
// three gives absent. The first column that does not read stops the read with
// DecodeError "error occurred while decoding column \"kind\": ..."; a missing
// column throws sqlite::Error naming it.
Document document_from_row(const sqlite::Row& row);

// Reads language, tenant_id, tenant_name, range_from, range_to, destination,
// swidoc, in that order, with the same failures.
DownloadConfig download_config_from_row(const sqlite::Row& row);

// The columns that hold a record's fields, in declaration order, and the
// record's values to bind in that same order.
inline constexpr std::array<std::string_view, 9> document_columns{
    "uuid", "kind", "date", "file_name", "remote_id", "number", "receiver", "amount", "currency"};
inline constexpr std::array<std::string_view, 7> download_config_columns{
    "language", "tenant_id", "tenant_name", "range_from", "range_to", "destination", "swidoc"};
std::vector<sqlite::Value> document_values(const Document& document);
std::vector<sqlite::Value> download_config_values(const DownloadConfig& config);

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
