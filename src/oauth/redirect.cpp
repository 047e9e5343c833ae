/*
 * Makes the values of an authorization request and reads the callback's fragment. The state made
 * here is what the callback must bring back, and the verifier is kept for the code exchange.
 */
#include "oauth/redirect.h"

#include <optional>

#include "domain/types.h"
#include "domain/uuid.h"
#include "net/form.h"
#include "oauth/pkce.h"

namespace quillbay::oauth {
namespace {

// Refuses a second value even if it equals the first, so no choice between two states or codes
// arises.
void take_once(std::optional<std::string>& slot, std::string_view key, std::string value) {
  if (slot) throw domain::DecodeError("duplicate field `" + std::string(key) + "`");
  slot = std::move(value);
}

// Moves the value out, so each slot can be read once. An empty value still counts as present.
std::string required(std::optional<std::string>& slot, std::string_view key) {
  if (!slot) throw domain::DecodeError("missing field `" + std::string(key) + "`");
  return std::move(*slot);
}

}  // namespace

OAuthRedirectSession new_redirect_session() {
  std::string verifier = new_code_verifier();
  // Derived before the verifier is moved below; the two must stay a pair, or the code exchange
  // fails.
  std::string challenge = code_challenge(verifier);
  return OAuthRedirectSession{
      .state = domain::new_uuid_v4(),
      .response_mode = "fragment",
      .response_type = "code",
      .nonce = domain::new_uuid_v4(),
      .code_challenge = std::move(challenge),
      .code_verifier = std::move(verifier),
      .code_challenge_method = "S256",
  };
}

RedirectCallback decode_redirect_callback(std::string_view fragment) {
  std::optional<std::string> state;
  std::optional<std::string> code;
  for (auto& [key, value] : net::form_decode(fragment)) {
    if (key == "state") {
      take_once(state, key, std::move(value));
    } else if (key == "code") {
      take_once(code, key, std::move(value));
    }
  }
  RedirectCallback callback;
  callback.state = required(state, "state");
  callback.code = required(code, "code");
  return callback;
}

}  // namespace quillbay::oauth
