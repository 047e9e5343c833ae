/*
 * Pins down ASCII-only lowering, trimming by a chosen blank set and in-place replacement.
 */
#include "domain/text.h"

#include <gtest/gtest.h>

namespace quillbay::domain {
namespace {

TEST(Text, LowersAsciiLettersOnly) {
  EXPECT_EQ(lower_ascii("Content-Type: TEXT/Html; Zürich \xC3\x84"),
            "content-type: text/html; zürich \xC3\x84");
  EXPECT_EQ(lower_ascii(""), "");
}

TEST(Text, TrimsTheGivenBlanksAtBothEnds) {
  EXPECT_EQ(trim(" \t a b \t "), "a b");
  EXPECT_EQ(trim("\r\n key \r\n", " \t\r\n"), "key");
  // The default blanks leave out carriage return and line feed, so nothing here is cut.
  EXPECT_EQ(trim("\r\n key \r\n"), "\r\n key \r\n");
  EXPECT_EQ(trim(" \t "), "");
  EXPECT_EQ(trim(""), "");
}

TEST(Text, ReplacesEveryPlaceholderWithoutSearchingWhatItPutIn) {
  std::string url = "/{{a}}/{{b}}/{{a}}";
  replace_all(url, "{{a}}", "x{{a}}");
  EXPECT_EQ(url, "/x{{a}}/{{b}}/x{{a}}");
  // An empty search text matches nowhere and leaves the string as it was.
  replace_all(url, "", "never");
  EXPECT_EQ(url, "/x{{a}}/{{b}}/x{{a}}");
}

}  // namespace
}  // namespace quillbay::domain
