/*
 * Byte-wise helpers for lower-casing, trimming and replacing, the last working in place on the
 * caller's string.
 */
#include "domain/text.h"

#include <algorithm>

namespace quillbay::domain {

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  });
  return lower;
}

std::string_view trim(std::string_view text, std::string_view blanks) {
  const std::size_t first = text.find_first_not_of(blanks);
  // Nothing but blanks, or no text: an empty view at the end of `text`.
  if (first == std::string_view::npos) return text.substr(text.size());
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder is found at every position, so the loop would never end.
  if (placeholder.empty()) return;
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
}

}  // namespace quillbay::domain
