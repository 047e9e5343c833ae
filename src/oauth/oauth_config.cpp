/*
 * Builds the fixed settings of one client from three base addresses, which are joined to their
 * paths by plain concatenation.
 */
#include "oauth/oauth_config.h"

#include <array>
#include <string_view>

namespace quillbay::oauth {
namespace {

constexpr std::array<std::string_view, 9> api_scope_names = {
    "webui",    "customers",  "products", "suppliers", "time-tracking",
    "settings", "accounting", "finances", "warehouse"};

// Each name becomes a scope of its own behind the two standard ones: for a base B the result
// starts "openid email B/auth/webui B/auth/customers". The separator goes before each name, so no
// space trails.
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

}  // namespace

OAuthConfig abaninja_oauth_config(const std::string& idp_base, const std::string& web_base,
                                  const std::string& api_base) {
  return OAuthConfig{
      .redirect_uri = web_base + "/oauthcb",
      .client_id = "rpymzwwz-hipra",
      .scope = abaninja_scope(api_base),
      .login_failed_code = "abaninja/login-failed",
      .login_required_code = "abaninja/login-required",
      .token_url = idp_base + "/realms/common/protocol/openid-connect/token",
      .token_content_type = TokenContentType::FormUrlEncoded,
  };
}

}  // namespace quillbay::oauth
