#include "abaninja/login/abaninja_state.h"

#include "abaninja/login/login_codes.h"
#include "domain/app_error.h"

namespace quillbay::abaninja::login {

const api::AbaClient& AbaninjaState::signed_in_client() const {
  const SignedIn* signed_in = std::get_if<SignedIn>(&value_);
  if (signed_in == nullptr)
    throw new_app_error(login_required_code, "Abaninja user is not signed in");
  return signed_in->client;
}

LoginSession* AbaninjaState::login_session() {
  SigningIn* signing_in = std::get_if<SigningIn>(&value_);
  return signing_in == nullptr ? nullptr : signing_in->session.get();
}

SignedIn new_signed_in(const LoginSettings& settings, std::shared_ptr<oauth::OAuthClient> oauth) {
  // The client gets its copy of the pointer before the move below; in the reverse order it would
  // receive an empty one.
  api::AbaClient client(oauth, settings.api_base);
  return SignedIn{std::move(oauth), std::move(client)};
}

}  // namespace quillbay::abaninja::login
