#include "domain/file_name.h"

#include "domain/utf8.h"

namespace quillbay::domain {
namespace {

constexpr std::u32string_view forbidden = U"\"*,./:<>?\\|";

bool is_control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

}  // namespace

std::string sanitize_file_name(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const utf8::Scalar scalar = utf8::decode_at(text, pos);
    // Names come from outside and may hold bytes that are not UTF-8: each
    // such byte becomes "_" too, so the result is always valid UTF-8.
    const bool replace = !scalar.valid || is_control(scalar.value) ||
                         forbidden.find(scalar.value) != std::u32string_view::npos;
    if (replace) {
      result += '_';
    } else {
      result.append(text.substr(pos, scalar.length));
    }
    pos += scalar.length;
  }
  return result;
}

}  // namespace quillbay::domain
