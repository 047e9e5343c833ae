#pragma once
// Connecting the Swidoc account: the token is probed, kept in the
// credential store across restarts, restored silently at start and
// forgotten on sign-out.
#include <string>

#include "swidoc/swidoc_state.h"

namespace quillbay::swidoc {

// Probes the token, stores it and holds it. A store that fails makes and
// logs shared/keyring-failed and the sign-in still succeeds, the token held
// for this run only. Throws AppError: swidoc/token-invalid (a token with a
// control character is refused before anything is sent),
// shared/network-issues. A failed sign-in changes neither store nor token,
// and neither does one overtaken by a sign-out while it waited for the probe.
void sign_in(const SwidocState& state, const std::string& token);

// Holds the stored token, unprobed; false when there is none or the store
// fails (nothing logged, the token in memory left as it was).
bool silent_sign_in(const SwidocState& state);

// Removes the stored token (any failure ignored) and forgets it, without
// waiting for a sign-in's probe.
void sign_out(const SwidocState& state);

}  // namespace quillbay::swidoc
