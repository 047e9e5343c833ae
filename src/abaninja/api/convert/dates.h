#pragma once
// The dates of AbaNinja records: reports and supplier credit notes come in
// several forms, accounting years and journal bookings in year-month-day.
#include <string_view>

#include "domain/types.h"

namespace quillbay::abaninja::api::convert {

// "%Y-%m-%d", the whole text. Otherwise throws the AppError
// abaninja/parse-date-failed, whose logged message quotes the text.
domain::Date parse_iso_date(std::string_view text);

// The first of "%d.%m.%Y", "%d-%m-%Y", "%m/%d/%Y" and "%Y-%m-%d" that reads
// the whole text; only the last attempt reports its failure (as
// parse_iso_date).
domain::Date parse_record_date(std::string_view text);

}  // namespace quillbay::abaninja::api::convert
