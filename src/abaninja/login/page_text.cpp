#include "abaninja/login/page_text.h"

#include <algorithm>
#include <array>

#include "domain/text.h"

namespace quillbay::abaninja::login {
namespace {

using domain::lower_ascii;
using domain::trim;

constexpr std::array<std::string_view, 17> latin1_labels = {
    "ansi_x3.4-1968", "ascii",           "cp1252",     "cp819",     "csisolatin1",
    "ibm819",         "iso-8859-1",      "iso-ir-100", "iso8859-1", "iso88591",
    "iso_8859-1",     "iso_8859-1:1987", "l1",         "latin1",    "us-ascii",
    "windows-1252",   "x-cp1252"};

// windows-1252 at 0x80 to 0x9F; the five unassigned bytes stay C1 controls.
constexpr std::array<char16_t, 32> windows_1252_high = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Writes one to three bytes and has no four-byte form, so code points must stay below 0x10000; the
// table's largest is 0x2122. For example 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string from_windows_1252(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char c : bytes) {
    // char may be signed, which would make 0x80 negative and miss the range test below.
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80 && byte <= 0x9F) {
      // Byte 0x99 takes entry 25, 0x2122. Outside this range windows-1252 and Unicode agree, so
      // the byte is its own code point.
      append_utf8(out, windows_1252_high[byte - 0x80]);
    } else {
      append_utf8(out, byte);
    }
  }
  return out;
}

bool is_latin1_label(std::string_view label) {
  return std::find(latin1_labels.begin(), latin1_labels.end(), label) != latin1_labels.end();
}

}  // namespace

std::optional<std::string> charset_of(std::string_view content_type) {
  // The search starts at the first semicolon, which skips the media type; a value without one has
  // no parameters.
  std::size_t start = content_type.find(';');
  while (start != std::string_view::npos) {
    const std::size_t end = content_type.find(';', start + 1);
    const std::string_view parameter =
        trim(content_type.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    const std::size_t equals = parameter.find('=');
    if (equals != std::string_view::npos &&
        lower_ascii(trim(parameter.substr(0, equals))) == "charset") {
      std::string_view value = trim(parameter.substr(equals + 1));
      // The size test keeps a lone quote from counting as both ends, where size() - 2 would wrap
      // around.
      if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
      }
      // The first charset parameter decides, even an empty one: "charset=" returns an empty
      // string, not nullopt.
      return lower_ascii(trim(value));
    }
    start = end;
  }
  return std::nullopt;
}

std::string page_text(const net::Response& response) {
  const std::string_view body = response.body;
  // A byte-order mark wins over the header, as in a browser.
  if (body.starts_with("\xEF\xBB\xBF")) return std::string(body.substr(3));
  const std::optional<std::string> charset =
      charset_of(response.headers.get("Content-Type").value_or(""));
  if (charset && is_latin1_label(*charset)) return from_windows_1252(body);
  return std::string(body);
}

}  // namespace quillbay::abaninja::login
