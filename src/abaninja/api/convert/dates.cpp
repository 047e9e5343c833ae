/*
 * Reads dates by holding the whole text against fixed patterns of three numeric fields. match
 * tries one pattern and answers a mismatch with an empty optional, so parse_record_date can go
 * through its forms quietly. It ends in parse_iso_date, where a failure becomes an AppError.
 */
#include "abaninja/api/convert/dates.h"

#include <array>
#include <optional>
#include <string>

#include "domain/app_error.h"

namespace quillbay::abaninja::api::convert {
namespace {

// match uses these values as indexes into its array: Day is 0, Month 1, Year 2. Reordering them
// would swap the parts of the date built there.
enum class Field { Day, Month, Year };

// A date pattern: three numeric fields in this order, one separator between.
struct Pattern {
  std::array<Field, 3> fields;
  char separator;
};

constexpr Pattern day_dot_month{{Field::Day, Field::Month, Field::Year}, '.'};
constexpr Pattern day_dash_month{{Field::Day, Field::Month, Field::Year}, '-'};
constexpr Pattern month_slash_day{{Field::Month, Field::Day, Field::Year}, '/'};
constexpr Pattern iso{{Field::Year, Field::Month, Field::Day}, '-'};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Day and month take one or two digits, the year exactly four.
bool digit_count_fits(Field field, std::size_t count) {
  return field == Field::Year ? count == 4 : count >= 1 && count <= 2;
}

std::optional<domain::Date> match(std::string_view text, const Pattern& pattern) {
  unsigned values[3] = {0, 0, 0};
  std::size_t pos = 0;
  for (std::size_t i = 0; i < pattern.fields.size(); ++i) {
    if (i > 0) {
      if (pos >= text.size() || text[pos] != pattern.separator) return std::nullopt;
      ++pos;
    }
    const std::size_t start = pos;
    // Stopping after four digits keeps each value at 9999 or less; a fifth digit then fails as a
    // wrong separator or as leftover text.
    while (pos < text.size() && is_digit(text[pos]) && pos - start < 4) {
      values[static_cast<int>(pattern.fields[i])] =
          values[static_cast<int>(pattern.fields[i])] * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    if (!digit_count_fits(pattern.fields[i], pos - start)) return std::nullopt;
  }
  if (pos != text.size()) return std::nullopt;
  const domain::Date date{std::chrono::year(static_cast<int>(values[2])),
                          std::chrono::month(values[1]), std::chrono::day(values[0])};
  // Well-formed text can still name no real day: "31.02.2024" matches the pattern and is refused
  // here.
  if (!date.ok()) return std::nullopt;
  return date;
}

}  // namespace

domain::Date parse_iso_date(std::string_view text) {
  if (const auto date = match(text, iso)) return *date;
  throw new_app_error("abaninja/parse-date-failed",
                      "Could not parse string into date " + std::string(text));
}

domain::Date parse_record_date(std::string_view text) {
  // No text fits two patterns. Those with a dash differ in the year's place: in "2024-03-05" the
  // day field of day_dash_month takes four digits and fails, which leaves the text to the ISO
  // form. A slash means month first, so "03/04/2024" is 4 March.
  for (const Pattern& pattern : {day_dot_month, day_dash_month, month_slash_day}) {
    if (const auto date = match(text, pattern)) return *date;
  }
  return parse_iso_date(text);
}

}  // namespace quillbay::abaninja::api::convert
