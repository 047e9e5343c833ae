#pragma once
// One pending authorization request and what its callback brings back.
#include <string>
#include <string_view>

namespace quillbay::oauth {

struct OAuthRedirectSession {
  std::string state;  // a version-4 UUID
  std::string response_mode;
  std::string response_type;
  std::string nonce;  // a version-4 UUID
  std::string code_challenge;
  std::string code_verifier;  // never leaves the client but in the code exchange
  std::string code_challenge_method;
};

// Fresh state, nonce and verifier; the fragment response mode with S256.
OAuthRedirectSession new_redirect_session();

// What the fragment of a callback address carries.
struct RedirectCallback {
  std::string state;
  std::string code;
};

// Decodes the fragment as form pairs: `state` and `code` once each, other keys
// skipped. Throws domain::DecodeError or net::FormDecodeError, whose messages
// name a key or a position, never a value.
RedirectCallback decode_redirect_callback(std::string_view fragment);

}  // namespace quillbay::oauth
