#pragma once
// One browser-like conversation with the identity provider: its HTTP client
// with the session's cookies, the OAuth client that shares that client, and
// the form to which the next one-time code goes.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "abaninja/login/login_settings.h"
#include "net/http_client.h"
#include "oauth/oauth_client.h"

namespace quillbay::abaninja::login {

class LoginSession {
 public:
  explicit LoginSession(const LoginSettings& settings);
  LoginSession(const LoginSession&) = delete;
  LoginSession& operator=(const LoginSession&) = delete;

  const net::HttpClient& http() const { return http_; }
  const std::shared_ptr<oauth::OAuthClient>& oauth() const { return oauth_; }

  void set_pending_action(std::string action);
  // The pending action, which the session no longer keeps afterwards.
  std::optional<std::string> take_pending_action();

 private:
  net::HttpClient http_;
  std::shared_ptr<oauth::OAuthClient> oauth_;
  std::mutex pending_mutex_;
  std::optional<std::string> pending_action_;  // guarded by pending_mutex_
};

// An empty cookie store, a new OAuth client, no pending action.
std::unique_ptr<LoginSession> new_login_session(const LoginSettings& settings);

}  // namespace quillbay::abaninja::login
