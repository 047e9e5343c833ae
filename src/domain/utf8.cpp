/*
 * Decodes one UTF-8 sequence: the lead byte gives the length, each continuation byte adds six
 * bits, and the finished value is then checked against the range its length allows.
 */
#include "domain/utf8.h"

namespace quillbay::domain::utf8 {
namespace {

constexpr Scalar invalid_byte{U'\uFFFD', 1, false};

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

Scalar decode_at(std::string_view text, std::size_t pos) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  if (lead < 0x80) return {lead, 1, true};

  std::size_t length = 0;
  char32_t value = 0;
  // C0 and C1 are left out because they could only begin overlong forms.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
  } else {
    return invalid_byte;
  }
  if (text.size() - pos < length) return invalid_byte;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!is_continuation(byte)) return invalid_byte;
    value = (value << 6) | (byte & 0x3F);
  }
  // Indexed by length: E0 80 80 decodes to 0 in three bytes, below 0x800, and is refused as
  // overlong.
  static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
  if (value < smallest[length] || value > 0x10FFFF || surrogate) return invalid_byte;
  return {value, length, true};
}

}  // namespace quillbay::domain::utf8
