/*
 * Checks a token byte by byte and builds the bearer header from it; the check accepts an empty
 * token.
 */
#include "swidoc/client/authorization.h"

#include <string>

namespace quillbay::swidoc::client {

bool is_sendable_token(std::string_view token) {
  for (const char c : token) {
    // Where char is signed, UTF-8 bytes such as 0xC3 would be negative and count as control
    // characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

net::Header bearer_header(std::string_view token) {
  return {"Authorization", "Bearer " + std::string(token)};
}

}  // namespace quillbay::swidoc::client
