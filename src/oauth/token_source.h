#pragma once
// Where the web-API client gets its bearer token: the sign-in's OAuth
// client, which refreshes the token when it is about to expire.
#include <string>

namespace quillbay::abaninja {

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // A valid access token; refreshes when needed. Throws AppError.
  virtual std::string access_token() = 0;
};

}  // namespace quillbay::abaninja
