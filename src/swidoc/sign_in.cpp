#include "swidoc/sign_in.h"

#include "domain/app_error.h"
#include "log/log.h"
#include "swidoc/client/authorization.h"
#include "swidoc/client/token_probe.h"

namespace quillbay::swidoc {
namespace {

// The sign-in goes on without the store: the error is made (logged and
// reported) and dropped.
void store_token(const SwidocState& state, const std::string& token) {
  try {
    or_app_error("shared/keyring-failed", [&] { state.credentials().write(token); });
  } catch (const AppError&) {
  }
}

}  // namespace

void sign_in(const SwidocState& state, const std::string& token) {
  if (!client::is_sendable_token(token)) {
    throw new_app_error("swidoc/token-invalid", "the token holds a control character");
  }
  const std::uint64_t sign_outs_before = state.sign_outs();
  // Not under the session lock: a peer that answers slowly holds up this
  // sign-in only.
  client::probe_token(state.http(), state.api_base(), token);
  const auto session = state.lock_session();
  // As if the sign-out had waited for this sign-in: no token survives it.
  if (state.sign_outs() != sign_outs_before) return;
  store_token(state, token);
  state.set_token(token);
}

bool silent_sign_in(const SwidocState& state) {
  const auto session = state.lock_session();
  std::optional<std::string> token;
  try {
    token = state.credentials().read();
  } catch (const std::exception&) {
    return false;
  }
  // A stored token that could never be sent is no sign-in.
  if (!token || !client::is_sendable_token(*token)) return false;
  state.set_token(std::move(token));
  return true;
}

void sign_out(const SwidocState& state) {
  const auto session = state.lock_session();
  state.count_sign_out();
  try {
    state.credentials().remove();
  } catch (const std::exception& error) {
    // Sign-out still succeeds, but the stored token would come back at the
    // next start: leave a trace of that.
    log::warn("quillbay::swidoc",
              std::string("the stored token could not be removed: ") + error.what());
  }
  state.set_token(std::nullopt);
}

}  // namespace quillbay::swidoc
