#pragma once
// The byte-level pieces shared by the form codec and the URL helpers.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quillbay::net {

inline bool is_ascii_alphanumeric(unsigned char byte) {
  return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
         (byte >= '0' && byte <= '9');
}

// Appends "%XX" with upper-case hex digits.
inline void append_percent_escape(std::string& out, unsigned char byte) {
  static constexpr char hex[] = "0123456789ABCDEF";
  out += '%';
  out += hex[byte >> 4];
  out += hex[byte & 0x0F];
}

// The byte of the escape "%XX" that starts at `pos`, none when two hex digits
// do not follow.
std::optional<unsigned char> percent_escape_at(std::string_view text, std::size_t pos);

}  // namespace quillbay::net
