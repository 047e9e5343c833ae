/*
 * Checks version parsing and ordering through pairs that must compare one way, and texts that must
 * yield no version.
 */
#include "update/version.h"

#include <gtest/gtest.h>

namespace quillbay::update {
namespace {

TEST(Version, OrdersByPrecedence) {
  // Each pair: the first ranks strictly below the second.
  const std::pair<const char*, const char*> ordered[] = {
      {"2.0.23", "2.0.24"},         {"2.0.23", "2.1.0"},
      {"2.9.99", "10.0.0"},         {"2.0.9", "2.0.10"},
      {"2.0.24-beta", "2.0.24"},    {"2.0.24-alpha", "2.0.24-beta"},
      {"2.0.24-1", "2.0.24-alpha"}, {"2.0.24-alpha", "2.0.24-alpha.1"},
      {"2.0.24-2", "2.0.24-10"},
  };
  for (const auto& [lower, higher] : ordered) {
    SCOPED_TRACE(std::string(lower) + " < " + higher);
    // Stops before an empty result is dereferenced.
    const auto a = parse_version(lower), b = parse_version(higher);
    ASSERT_TRUE(a && b);
    // Both directions are checked. Numbers compare by value, so 9 ranks below 10, although as text
    // "10" sorts first.
    EXPECT_LT(*a, *b);
    EXPECT_GT(*b, *a);
  }
}

TEST(Version, IgnoresBuildMetadata) {
  EXPECT_EQ(*parse_version("2.0.24+linux.7"), *parse_version("2.0.24"));
}

TEST(Version, RefusesWhatIsNoVersion) {
  // The last entry exceeds 18446744073709551615, the 64-bit unsigned maximum, so it must be
  // refused instead of wrapping.
  for (const char* text :
       {"", "2.0", "2.0.23.1", "v2.0.24", "2.0.x", "02.0.1", "2.0.1-", "2.0.1-01", "2.0.1+", "2..1",
        " 2.0.1", "2.0.1 ", "99999999999999999999.0.0"}) {
    EXPECT_FALSE(parse_version(text)) << text;
  }
}

}  // namespace
}  // namespace quillbay::update
