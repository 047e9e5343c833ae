#pragma once
// Where a web-API client gets its bearer token: an OAuth client, which
// refreshes the token when it is about to expire.
#include <string>

namespace quillbay::oauth {

class TokenSource {
 public:
  virtual ~TokenSource() = default;
  // A valid access token; refreshes when needed. Throws AppError.
  virtual std::string access_token() = 0;
};

}  // namespace quillbay::oauth
