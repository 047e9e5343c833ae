/*
 * Converts between key-value pairs and form text. Encoding works byte by byte, and decoding splits
 * the text first and unescapes each part afterwards, so an escaped "&" or "=" inside a value does
 * not act as a separator.
 */
#include "net/form.h"

#include <fmt/format.h>

#include <algorithm>

#include "net/percent.h"

namespace quillbay::net {
namespace {

bool stays_in_form(unsigned char byte) {
  return is_ascii_alphanumeric(byte) || byte == '*' || byte == '-' || byte == '.' || byte == '_';
}

void append_form_component(std::string& out, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == ' ') {
      out += '+';
    } else if (stays_in_form(byte)) {
      out += c;
    } else {
      // A literal "+" lands here too, which keeps it distinct from an encoded space.
      append_percent_escape(out, byte);
    }
  }
}

std::string decode_form_component(std::string_view text, std::size_t offset) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] != '%') {
      out += text[i];
    } else {
      const auto byte = percent_escape_at(text, i);
      if (!byte) {
        throw FormDecodeError(
            fmt::format("FormDecodeError {{ invalid percent-escape at byte {} }}", offset + i));
      }
      out += static_cast<char>(*byte);
      // Skips the two hex digits; the loop steps over the "%".
      i += 2;
    }
  }
  return out;
}

}  // namespace

std::string form_encode(const FormPairs& pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) {
    if (!out.empty()) out += '&';
    append_form_component(out, key);
    out += '=';
    append_form_component(out, value);
  }
  return out;
}

FormPairs form_decode(std::string_view text) {
  FormPairs pairs;
  std::size_t start = 0;
  // "a=b+c&&d" gives the pieces "a=b+c", an empty one that is skipped, and "d", so the result is
  // (a, "b c") and (d, "").
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('&', start), text.size());
    const std::string_view piece = text.substr(start, end - start);
    if (!piece.empty()) {
      const std::size_t equals = piece.find('=');
      const std::string_view key = piece.substr(0, equals);
      const std::string_view value =
          equals == std::string_view::npos ? std::string_view{} : piece.substr(equals + 1);
      // The offsets make errors count from the start of the whole text: in "x=%G1" the value
      // begins at 0 + 1 + 1 = 2.
      pairs.emplace_back(decode_form_component(key, start),
                         decode_form_component(value, start + key.size() + 1));
    }
    start = end + 1;
  }
  return pairs;
}

}  // namespace quillbay::net
