#pragma once
// The bearer credential of every Swidoc request.
#include <string_view>

#include "net/headers.h"

namespace quillbay::swidoc::client {

// A token can become a header value: no control character (a line feed
// pasted with it, say), which would end or split the header.
bool is_sendable_token(std::string_view token);

// Authorization: Bearer <token>. The caller has checked the token.
net::Header bearer_header(std::string_view token);

}  // namespace quillbay::swidoc::client
