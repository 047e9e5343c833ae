#pragma once
// Checks an API token against Swidoc before it is accepted: a request for a
// document that no archive holds. A server that knows the token answers
// DOCUMENT_NOT_FOUND (or nothing at all); whatever the status.
#include <string_view>

#include "net/http_client.h"

namespace quillbay::swidoc::client {

inline constexpr std::string_view probe_document_id = "Ff2a5s5qwr33a";

// Returns when the token is accepted. Throws AppError: swidoc/token-invalid
// for a refused token or an unreadable answer, shared/network-issues when no
// answer came.
void probe_token(const net::HttpClient& http, std::string_view api_base, std::string_view token);

}  // namespace quillbay::swidoc::client
