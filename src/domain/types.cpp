#include "domain/types.h"

#include <cstdio>

#include "domain/utf8.h"

namespace quillbay::domain {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

unsigned digits_value(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
  return value;
}

char ascii_lower(char32_t c) {
  return static_cast<char>(c >= U'A' && c <= U'Z' ? c - U'A' + U'a' : c);
}

}  // namespace

Date parse_date(std::string_view text) {
  constexpr std::string_view shape = "dddd-dd-dd";
  for (std::size_t i = 0; i < shape.size(); ++i) {
    if (i >= text.size()) throw DecodeError("premature end of input");
    const bool fits = shape[i] == 'd' ? is_digit(text[i]) : text[i] == shape[i];
    if (!fits) throw DecodeError("input contains invalid characters");
  }
  if (text.size() > shape.size()) throw DecodeError("trailing input");
  const Date date{std::chrono::year(static_cast<int>(digits_value(text.substr(0, 4)))),
                  std::chrono::month(digits_value(text.substr(5, 2))),
                  std::chrono::day(digits_value(text.substr(8, 2)))};
  if (!date.ok()) throw DecodeError("input is out of range");
  return date;
}

std::string format_date(const Date& date) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

std::string_view language_code(Language language) {
  switch (language) {
    case Language::German:
      return "de";
    case Language::French:
      return "fr";
    case Language::Italian:
      return "it";
    case Language::English:
      return "en";
  }
  return {};
}

std::optional<Language> language_from_locale(std::string_view locale) {
  // Under full Unicode lower-casing only two characters outside ASCII turn
  // into ASCII letters: U+0130 into "i" plus the combining dot U+0307 (three
  // bytes, so never a two-byte code) and the Kelvin sign U+212A into "k"
  // (which no code contains). Every other character outside ASCII stays
  // outside it. So a non-ASCII character (or a broken byte) among the first
  // two can never give a code, and ASCII lower-casing decides the rest.
  std::string lowered;
  std::size_t pos = 0;
  while (lowered.size() < 2 && pos < locale.size()) {
    const utf8::Scalar scalar = utf8::decode_at(locale, pos);
    if (!scalar.valid || scalar.value >= 0x80) return std::nullopt;
    lowered += ascii_lower(scalar.value);
    pos += scalar.length;
  }
  for (Language language : EnumTraits<Language>::values) {
    if (lowered == language_code(language)) return language;
  }
  return std::nullopt;
}

std::string_view kind_label_key(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::Receipt:
      return "receipts";
    case DocumentKind::Invoice:
      return "invoices";
    case DocumentKind::CreditNote:
      return "credit-notes";
    case DocumentKind::SupplierCreditNote:
      return "supplier-credit-notes";
    case DocumentKind::Journal:
      return "journal";
  }
  return {};
}

}  // namespace quillbay::domain
