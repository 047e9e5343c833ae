#pragma once
// application/x-www-form-urlencoded: request bodies, authorization queries and
// the parameters that an OAuth callback carries in its fragment.
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbay::net {

// Ordered key-value pairs; the order is part of what goes on the wire.
using FormPairs = std::vector<std::pair<std::string, std::string>>;

// Bytes other than ASCII letters, digits and "*-._" become %XX (upper-case
// hex), a space becomes "+"; pairs are written key=value, joined by "&".
std::string form_encode(const FormPairs& pairs);

// A form text that cannot be decoded. The message names the position only:
// the text itself may hold an authorization code.
class FormDecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Splits at "&" (empty pieces skipped) and at the first "=" of each piece (none:
// empty value), reads "+" as a space and decodes %XX escapes, in order.
// Throws FormDecodeError for a "%" that is not followed by two hex digits.
FormPairs form_decode(std::string_view text);

}  // namespace quillbay::net
