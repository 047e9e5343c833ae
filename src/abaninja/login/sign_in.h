#pragma once
// The web sign-in, done the way a browser does it: the authorization page,
// the credentials form, the one-time-code form when asked for, and the
// provider's 302 whose Location carries the authorization code (never opened).
#include <string>
#include <string_view>

#include "abaninja/login/abaninja_state.h"
#include "abaninja/login/login_session.h"
#include "net/http_client.h"
#include "shell/state.h"

namespace quillbay::abaninja::login {

enum class SignInOutcome { Otp, Done };

// "otp" or "done", as the page receives it.
std::string_view outcome_text(SignInOutcome outcome);

// Holds the state's lock for its whole run. "done" leaves SignedIn, "otp"
// leaves SigningIn; a failure leaves the state as it was. Throws AppError.
SignInOutcome abaninja_sign_in(shell::Mutexed<AbaninjaState>& state, const std::string& username,
                               const std::string& password);

// Posts the code, exactly as typed, to the form of the last page. Success
// leaves SignedIn; a refused code (200) keeps SigningIn with the re-rendered
// form as the next target. Holds the state's lock for its whole run. Throws
// AppError.
void abaninja_otp(shell::Mutexed<AbaninjaState>& state, const std::string& otp);

// Waits for a sign-in that runs; sends nothing.
bool abaninja_is_signed_in(shell::Mutexed<AbaninjaState>& state);

// Reads the Location of the provider's 302 and completes the OAuth redirect
// with it; the session's OAuth client then holds the tokens. Throws AppError.
void finish_login(const net::Response& answer, LoginSession& session);

}  // namespace quillbay::abaninja::login
