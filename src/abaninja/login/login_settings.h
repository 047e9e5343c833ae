#pragma once
// What the web sign-in needs from the settings, and the knobs that tests turn:
// request time-outs, the length of the pauses and the OAuth client's clock.
#include <chrono>
#include <functional>
#include <string>

#include "net/http_client.h"
#include "oauth/oauth_client.h"
#include "oauth/oauth_config.h"

namespace quillbay::abaninja::login {

using Pause = std::function<void(std::chrono::milliseconds)>;

struct LoginSettings {
  // Scheme and host, without a trailing slash.
  std::string idp_base;
  std::string web_base;
  std::string api_base;

  // Every request to the identity provider ends in time, so that a provider
  // that hangs cannot hold the sign-in for ever.
  std::chrono::milliseconds connect_timeout{30'000};
  std::chrono::seconds stall_timeout{60};
  std::chrono::milliseconds request_timeout{120'000};

  // The provider's pages are paced like a person's clicks.
  std::chrono::milliseconds pause_length{100};
  Pause pause;  // empty: the calling thread sleeps

  oauth::MonotonicClock clock;  // empty: the steady clock

  void pause_between_steps() const;
  oauth::OAuthConfig oauth_config() const;
  // The browser-like client of one session: its own cookies, no redirect
  // followed, Origin and User-Agent on every request.
  net::HttpClientOptions browser_options() const;
};

// AbaNinja's web-app client at its identity provider: its client id, scopes
// and realm. Each base is a scheme and host without a trailing slash.
oauth::OAuthConfig abaninja_oauth_config(const std::string& idp_base, const std::string& web_base,
                                         const std::string& api_base);

}  // namespace quillbay::abaninja::login
