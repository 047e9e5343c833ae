#include "abaninja/login/login_settings.h"

#include <array>
#include <string_view>
#include <thread>

#include "abaninja/login/login_codes.h"

namespace quillbay::abaninja::login {
namespace {

constexpr std::array<std::string_view, 9> api_scope_names = {
    "webui",    "customers",  "products", "suppliers", "time-tracking",
    "settings", "accounting", "finances", "warehouse"};

std::string abaninja_scope(const std::string& api_base) {
  std::string scope = "openid email";
  for (const std::string_view name : api_scope_names) {
    scope += ' ';
    scope += api_base;
    scope += "/auth/";
    scope += name;
  }
  return scope;
}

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
  return abaninja_oauth_config(idp_base, web_base, api_base);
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

oauth::OAuthConfig abaninja_oauth_config(const std::string& idp_base, const std::string& web_base,
                                         const std::string& api_base) {
  return oauth::OAuthConfig{
      .redirect_uri = web_base + "/oauthcb",
      .client_id = "rpymzwwz-hipra",
      .scope = abaninja_scope(api_base),
      .login_failed_code = "abaninja/login-failed",
      .login_required_code = std::string(login_required_code),
      .token_url = idp_base + "/realms/common/protocol/openid-connect/token",
      .token_content_type = oauth::TokenContentType::FormUrlEncoded,
  };
}

}  // namespace quillbay::abaninja::login
