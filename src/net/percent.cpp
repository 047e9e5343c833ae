/*
 * Decodes one percent escape of a text, digit by digit.
 */
#include "net/percent.h"

namespace quillbay::net {
namespace {

std::optional<unsigned char> hex_value(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned char>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<unsigned char>(c - 'a' + 10);
  return std::nullopt;
}

}  // namespace

std::optional<unsigned char> percent_escape_at(std::string_view text, std::size_t pos) {
  // Both digits must lie inside the text: "%4" gives none. The character at pos itself is not
  // checked.
  if (pos + 2 >= text.size()) return std::nullopt;
  const auto high = hex_value(text[pos + 1]);
  const auto low = hex_value(text[pos + 2]);
  if (!high || !low) return std::nullopt;
  // For "%2F": 2 << 4 | 15 = 47, the slash.
  return static_cast<unsigned char>(*high << 4 | *low);
}

}  // namespace quillbay::net
