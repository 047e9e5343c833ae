#pragma once
// Stepping through UTF-8 text one Unicode scalar value at a time.
#include <cstddef>
#include <string_view>

namespace quillbay::domain::utf8 {

struct Scalar {
  char32_t value;      // U+FFFD when not valid
  std::size_t length;  // bytes taken from the text, at least 1
  bool valid;
};

// The scalar value that starts at byte `pos` (< text.size()). A byte that does
// not start a well-formed sequence (stray continuation, overlong form,
// surrogate, beyond U+10FFFF, cut short) is taken alone and marked not valid.
Scalar decode_at(std::string_view text, std::size_t pos);

}  // namespace quillbay::domain::utf8
