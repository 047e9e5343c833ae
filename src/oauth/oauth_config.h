#pragma once
// What the OAuth client needs to know of one identity provider and client.
#include <string>

namespace quillbay::oauth {

// How token requests are encoded.
enum class TokenContentType { FormUrlEncoded, Json };

struct OAuthConfig {
  std::string redirect_uri;  // the callback address registered for the client
  std::string client_id;
  std::string scope;  // space-separated
  std::string login_failed_code;
  std::string login_required_code;
  std::string token_url;
  TokenContentType token_content_type = TokenContentType::FormUrlEncoded;
};

}  // namespace quillbay::oauth
