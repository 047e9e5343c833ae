/*
 * Checks how the domain turns locales into languages and text into dates, and back again. The
 * cases sit in tables, and SCOPED_TRACE names the row that fails. Accepted dates are formatted
 * again and must give their own text, while refused ones are compared by the error text that
 * decode_error returns.
 */
#include "domain/types.h"

#include <gtest/gtest.h>

#include "domain/decode_error.h"

namespace quillbay::domain {
namespace {

using namespace std::chrono;
using testing::decode_error;

TEST(LanguageFromLocale, TakesTheFirstTwoCharactersLowerCased) {
  struct Case {
    const char* locale;
    std::optional<Language> expected;
  };
  const Case cases[] = {
      {"de-CH", Language::German},
      {"DE_ch", Language::German},
      {"De", Language::German},
      {"FR-ch", Language::French},
      {"it", Language::Italian},
      {"English", Language::English},
      {"rm-CH", std::nullopt},
      {"e", std::nullopt},
      {"", std::nullopt},
      // U+0130 lower-cases to "i" plus a combining dot: not "it".
      {"\u0130t", std::nullopt},
      // Kelvin sign lower-cases to "k"; a second character after "de" is never read.
      {"\u212A\u212A", std::nullopt},
      {"de\u212A", Language::German},
      {"\u00C9n", std::nullopt},
      // A broken byte is not a letter.
      {"\xC3n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.locale);
    EXPECT_EQ(language_from_locale(c.locale), c.expected);
  }
}

TEST(LanguageCode, NamesEachLanguageAndFindsItBackFromLocale) {
  // Goes through each value EnumTraits lists, so a language whose code is not found again from a
  // locale fails here.
  for (Language language : EnumTraits<Language>::values) {
    EXPECT_EQ(language_from_locale(language_code(language)), language);
  }
  EXPECT_EQ(language_code(Language::German), "de");
  EXPECT_EQ(language_code(Language::English), "en");
}

TEST(Date, ParsesOnlyRealDatesInTheFixedForm) {
  struct Case {
    const char* text;
    std::string error;  // empty when the text is a date
  };
  // The form is judged apart from the calendar: 2023-02-29 is well formed but 2023 has no such
  // day, so it is out of range, while 2024-3-31 meets a dash where the month's second digit
  // belongs.
  const Case cases[] = {
      {"2024-03-31", ""},
      {"2024-02-29", ""},
      {"0001-01-01", ""},
      {"2024-02-30", "input is out of range"},
      {"2023-02-29", "input is out of range"},
      {"2024-13-01", "input is out of range"},
      {"2024-00-10", "input is out of range"},
      {"2024-04-31", "input is out of range"},
      {"2024-3-31", "input contains invalid characters"},
      {"+2024-03-31", "input contains invalid characters"},
      {"2024/03/31", "input contains invalid characters"},
      {"2024-03-31T00:00:00", "trailing input"},
      {"2024-03-31 ", "trailing input"},
      {"2024-03", "premature end of input"},
      {"", "premature end of input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string error = decode_error([&] { parse_date(c.text); });
    // decode_error answers "<no error>" when the parse succeeds, so the table's empty string is
    // mapped to that.
    EXPECT_EQ(error, c.error.empty() ? "<no error>" : c.error);
    if (c.error.empty()) {
      EXPECT_EQ(format_date(parse_date(c.text)), c.text);
    }
  }
  EXPECT_EQ(parse_date("2024-02-29"), year(2024) / February / 29);
}

TEST(Date, FormatsWithZeroPaddedDigits) {
  EXPECT_EQ(format_date(year(2024) / March / 1), "2024-03-01");
  // Years below 1000 need the padding, because the parser takes four digits.
  EXPECT_EQ(format_date(year(5) / January / 2), "0005-01-02");
}

}  // namespace
}  // namespace quillbay::domain
