/*
 * Derives the OAuth configuration and the HTTP client options of a sign-in from one set of login
 * settings.
 */
#include "abaninja/login/login_settings.h"

#include <thread>

namespace quillbay::abaninja::login {
namespace {

constexpr const char* browser_user_agent =
    "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/142.0.0.0 Safari/537.36";

}  // namespace

void LoginSettings::pause_between_steps() const {
  // Calling an empty std::function throws, so it is tested first.
  if (pause) {
    pause(pause_length);
  } else {
    std::this_thread::sleep_for(pause_length);
  }
}

oauth::OAuthConfig LoginSettings::oauth_config() const {
  return oauth::abaninja_oauth_config(idp_base, web_base, api_base);
}

net::HttpClientOptions LoginSettings::browser_options() const {
  net::HttpClientOptions options;
  options.default_headers = net::Headers{{"Origin", "null"}, {"User-Agent", browser_user_agent}};
  options.cookies = net::CookieStore();
  // Redirects come back as ordinary answers, so the caller sees each one and must take the next
  // step itself.
  options.redirects.follow = false;
  options.connect_timeout = connect_timeout;
  options.stall_timeout = stall_timeout;
  options.total_timeout = request_timeout;
  return options;
}

// Only the three base addresses are taken over; time-outs, pauses and clock keep their defaults.
LoginSettings login_settings(const lib::Settings& settings) {
  LoginSettings login;
  login.idp_base = settings.abaninja_idp_base;
  login.web_base = settings.abaninja_web_base;
  login.api_base = settings.abaninja_api_base;
  return login;
}

}  // namespace quillbay::abaninja::login
