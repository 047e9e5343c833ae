#pragma once
// The token holder of one sign-in: makes the PKCE redirect session, checks the
// identity provider's callback, exchanges the code for tokens, keeps them in
// memory and hands out an access token, refreshed when it expires within two
// seconds. Tokens are never written anywhere.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "domain/app_error.h"
#include "net/form.h"
#include "net/http_client.h"
#include "oauth/oauth_config.h"
#include "oauth/redirect.h"
#include "oauth/token_response.h"
#include "oauth/token_source.h"

namespace quillbay::oauth {

// Readings of a monotonic clock; tests inject their own.
using MonotonicClock = std::function<std::chrono::steady_clock::time_point()>;

// A token within this of its expiry is refreshed before it is handed out.
inline constexpr std::chrono::seconds expiry_margin{2};

struct StoredTokens {
  std::string refresh_token;
  std::string access_token;
  std::chrono::steady_clock::time_point expires_at;
};

class OAuthClient : public TokenSource {
 public:
  // Both slots empty; sends nothing. `http` carries the token requests.
  OAuthClient(OAuthConfig config, net::HttpClient http, MonotonicClock clock = {});

  const OAuthConfig& config() const { return config_; }

  // A new pending authorization request in place of any earlier one; a copy
  // of its values.
  OAuthRedirectSession start_redirect_session();

  // Consumes the pending redirect session (whatever follows), checks the
  // callback address against it, exchanges the code and keeps the tokens.
  // Returns the access token. Throws AppError.
  std::string complete_redirect(std::string_view callback_uri);

  // The held access token while it expires more than two seconds ahead,
  // else the one a refresh brings. One refresh runs at a time: callers that
  // find one under way wait for it and share its outcome. A failed refresh
  // keeps the tokens held before. Throws AppError.
  std::string get_access_token();

  std::string access_token() override { return get_access_token(); }

 private:
  // The outcome of one refresh, shared by everyone who waited for it. Each
  // waiter throws a copy of the failure of its own.
  struct Refresh {
    bool done = false;
    std::optional<std::string> access_token;
    std::optional<AppError> failure;
  };

  std::string lead_refresh(std::unique_lock<std::mutex>& tokens_lock);
  std::string refresh_tokens(const std::string& refresh_token);
  std::string store_tokens(const TokenResponse& response);
  TokenResponse request_tokens(const net::FormPairs& fields);
  net::Body token_body(const net::FormPairs& fields) const;

  const OAuthConfig config_;
  net::HttpClient http_;
  MonotonicClock clock_;

  std::mutex redirect_mutex_;
  std::optional<OAuthRedirectSession> redirect_;  // guarded by redirect_mutex_

  std::mutex tokens_mutex_;
  std::optional<StoredTokens> tokens_;  // guarded by tokens_mutex_
  std::shared_ptr<Refresh> refresh_;    // the refresh under way; guarded by tokens_mutex_
  std::condition_variable refresh_done_;
};

std::shared_ptr<OAuthClient> new_oauth_client(OAuthConfig config, net::HttpClient http,
                                              MonotonicClock clock = {});

}  // namespace quillbay::oauth
