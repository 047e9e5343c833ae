/*
 * Draws 200 identifiers and checks that each has the version 4 text form and that none comes
 * twice.
 */
#include "domain/uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace quillbay::domain {
namespace {

bool is_version4_text(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  // Index 14 is the version digit; index 19 starts with the variant bits 10, which leaves 8, 9, a
  // or b.
  return text[14] == '4' && std::string_view("89ab").find(text[19]) != std::string_view::npos;
}

TEST(Uuid, IsVersion4InLowerCaseAndFreshEachTime) {
  std::set<std::string> distinct;
  for (int i = 0; i < 200; ++i) {
    const std::string uuid = new_uuid_v4();
    EXPECT_TRUE(is_version4_text(uuid)) << uuid;
    distinct.insert(uuid);
  }
  EXPECT_EQ(distinct.size(), 200u);
}

}  // namespace
}  // namespace quillbay::domain
