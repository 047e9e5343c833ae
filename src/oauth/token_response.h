#pragma once
// The token endpoint's answer to both grants.
#include <cstdint>
#include <string>
#include <string_view>

namespace quillbay::oauth {

struct TokenResponse {
  std::string access_token;
  std::uint64_t expires_in = 0;  // seconds
  std::string refresh_token;
};

// A JSON object with all three members (others ignored); a key given twice,
// a missing member or one of the wrong type is refused. Throws
// domain::DecodeError, whose message never quotes a token.
TokenResponse parse_token_response(std::string_view body);

}  // namespace quillbay::oauth
