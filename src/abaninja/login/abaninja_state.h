#pragma once
// The process-wide AbaNinja sign-in, held in memory only: signed out at
// start, signing in while a one-time code is awaited, then signed in with the
// web-API client. Registered behind its own mutex; the sign-in commands hold
// that lock for their whole run.
#include <memory>
#include <variant>

#include "abaninja/api/aba_client.h"
#include "abaninja/login/login_session.h"
#include "abaninja/login/login_settings.h"
#include "oauth/oauth_client.h"
#include "shell/state.h"

namespace quillbay::abaninja::login {

// Credentials accepted; a one-time code is awaited.
struct SigningIn {
  std::unique_ptr<LoginSession> session;
};

struct SignedIn {
  std::shared_ptr<oauth::OAuthClient> oauth;  // the tokens; also the client's token source
  api::AbaClient client;
};

struct SignedOut {};

class AbaninjaState {
 public:
  using Value = std::variant<SigningIn, SignedIn, SignedOut>;

  explicit AbaninjaState(LoginSettings settings)
      : settings_(std::move(settings)), value_(SignedOut{}) {}

  const LoginSettings& settings() const { return settings_; }
  const Value& value() const { return value_; }
  // Drops the old value with everything it owns (cookies, tokens).
  void set(Value value) { value_ = std::move(value); }

  bool is_signed_in() const { return std::holds_alternative<SignedIn>(value_); }
  // The web-API client while signed in; otherwise throws AppError
  // abaninja/login-required, as every command that needs it answers then.
  const api::AbaClient& signed_in_client() const;
  const SignedIn* signed_in() const { return std::get_if<SignedIn>(&value_); }
  // The session awaiting a one-time code, else null.
  LoginSession* login_session();

 private:
  LoginSettings settings_;
  Value value_;
};

// The signed-in state of a completed sign-in: the web-API client draws its
// bearer token from the session's OAuth client.
SignedIn new_signed_in(const LoginSettings& settings, std::shared_ptr<oauth::OAuthClient> oauth);

}  // namespace quillbay::abaninja::login

namespace quillbay::abaninja {
using AbaninjaState = login::AbaninjaState;
}  // namespace quillbay::abaninja
