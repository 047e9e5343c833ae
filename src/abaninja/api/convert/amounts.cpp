/*
 * Reads amount text in two steps: a scan by hand checks that the whole text is plain decimal
 * notation, and std::from_chars then computes the value. The scan has to come first because
 * from_chars by itself also accepts words such as "inf" and "nan". Failures come back as an empty
 * optional.
 */
#include "abaninja/api/convert/amounts.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace quillbay::abaninja::api::convert {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::size_t skip_digits(std::string_view text, std::size_t pos) {
  while (pos < text.size() && is_digit(text[pos])) ++pos;
  return pos;
}

// [+-]? (digits ("." digits?)? | "." digits) ([eE] [+-]? digits)?
bool is_decimal_notation(std::string_view text) {
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
  const std::size_t integer_end = skip_digits(text, pos);
  bool has_digits = integer_end > pos;
  pos = integer_end;
  if (pos < text.size() && text[pos] == '.') {
    const std::size_t fraction_end = skip_digits(text, pos + 1);
    // Digits on one side of the point are enough: "5." and ".5" pass, while "." alone is refused
    // below.
    has_digits = has_digits || fraction_end > pos + 1;
    pos = fraction_end;
  }
  if (!has_digits) return false;
  if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
    ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) ++pos;
    const std::size_t exponent_end = skip_digits(text, pos);
    if (exponent_end == pos) return false;
    pos = exponent_end;
  }
  return pos == text.size();
}

}  // namespace

std::optional<double> parse_amount(std::string_view text) {
  // This also turns away empty text, which the call to front() below relies on.
  if (!is_decimal_notation(text)) return std::nullopt;
  // from_chars takes no leading "+" and never looks at the locale.
  const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  // "1e39" fits a double but exceeds the largest float, about 3.4e38, so it gives none.
  if (!std::isfinite(value) || std::abs(value) > std::numeric_limits<float>::max()) {
    return std::nullopt;
  }
  return value;
}

}  // namespace quillbay::abaninja::api::convert
