#pragma once
// Amounts arrive as text: a decimal number in the usual notation.
#include <optional>
#include <string_view>

namespace quillbay::abaninja::api::convert {

// An optional sign, digits with an optional decimal point, an optional
// exponent; the same whatever the process's locale. A blank, a thousands
// separator ("1'250.00"), a decimal comma, "inf", "nan" or a value beyond the
// range of a 32-bit float give none: an unreadable amount is no amount.
std::optional<double> parse_amount(std::string_view text);

}  // namespace quillbay::abaninja::api::convert
