/*
 * Sets up one sign-in conversation and hands its pending form action over at most once.
 */
#include "abaninja/login/login_session.h"

#include <utility>

namespace quillbay::abaninja::login {

// The OAuth client is built from http_, so http_ must stay declared before oauth_ in the class.
LoginSession::LoginSession(const LoginSettings& settings)
    : http_(settings.browser_options()),
      oauth_(oauth::new_oauth_client(settings.oauth_config(), http_, settings.clock)) {}

void LoginSession::set_pending_action(std::string action) {
  std::lock_guard lock(pending_mutex_);
  pending_action_ = std::move(action);
}

// The exchange empties the optional; a plain move would leave it engaged, and a second call would
// return a moved-from text.
std::optional<std::string> LoginSession::take_pending_action() {
  std::lock_guard lock(pending_mutex_);
  return std::exchange(pending_action_, std::nullopt);
}

std::unique_ptr<LoginSession> new_login_session(const LoginSettings& settings) {
  return std::make_unique<LoginSession>(settings);
}

}  // namespace quillbay::abaninja::login
