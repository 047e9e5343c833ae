#pragma once
// The random values of one authorization request: the PKCE verifier and its
// S256 challenge (RFC 7636).
#include <string>
#include <string_view>

namespace quillbay::oauth {

inline constexpr std::size_t code_verifier_length = 86;

// 86 characters drawn uniformly from the 66 unreserved characters of RFC 7636
// by OpenSSL's cryptographically secure generator.
std::string new_code_verifier();

// The unpadded Base64url form of the SHA-256 digest of the verifier's bytes
// (43 characters).
std::string code_challenge(std::string_view verifier);

// Base64url (RFC 4648, section 5) without padding.
std::string base64url_encode(std::string_view bytes);

}  // namespace quillbay::oauth
