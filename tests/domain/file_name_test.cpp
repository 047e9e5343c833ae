#include "domain/file_name.h"

#include <gtest/gtest.h>

namespace quillbay::domain {
namespace {

TEST(SanitizeFileName, ReplacesEachForbiddenCharacterByOneUnderscore) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  // U+0085 takes two bytes yet yields one underscore. The text with a NUL needs its explicit
  // length of 8, as it would otherwise end at the NUL.
  const Case cases[] = {
      {"", ""},
      {"Muster AG, Zürich", "Muster AG_ Zürich"},
      {"2024/001.A", "2024_001_A"},
      {"a\tb\nc\u0085d", "a_b_c_d"},
      {"\"*,./:<>?\\|", "___________"},
      {std::string_view("nul\0byte", 8), "nul_byte"},
      {"\x1F\x7F\u009F", "___"},
      // Kept: no-break space, soft hyphen, U+00A0 upward, punctuation that is allowed.
      {"a\u00A0b\u00ADc", "a\u00A0b\u00ADc"},
      {" -'()&#%+;=[]{}~ ", " -'()&#%+;=[]{}~ "},
      {"Rechnung 😀 日本 Ελλάδα", "Rechnung 😀 日本 Ελλάδα"},
      {"CON", "CON"},
      {"report.", "report_"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(sanitize_file_name(c.text), c.expected);
  }
}

TEST(SanitizeFileName, ReplacesEachByteThatIsNotUtf8) {
  struct Case {
    std::string_view text;
    std::string_view expected;
  };
  const Case cases[] = {
      {"a\xFF"
       "b",
       "a_b"},
      {"\xE2\x82", "__"},  // cut short
      {"\xE2\x82"
       "A",
       "__A"},
      {"\xC0\xAF", "__"},            // overlong "/", two bytes
      {"\xE0\x80\xAF", "___"},       // overlong "/", three bytes
      {"\xED\xA0\x80", "___"},       // surrogate
      {"\xF4\x90\x80\x80", "____"},  // beyond U+10FFFF
      {"\x80"
       "\xC3\xA4",
       "_\xC3\xA4"},  // stray continuation, then ä
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    EXPECT_EQ(sanitize_file_name(c.text), c.expected);
  }
}

}  // namespace
}  // namespace quillbay::domain
