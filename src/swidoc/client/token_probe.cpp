/*
 * Sends one authorized request for probe_document_id and judges the token by the decoded body. No
 * error, or the code for a missing document, lets the call return; any other error code is thrown
 * as an AppError.
 */
#include "swidoc/client/token_probe.h"

#include "domain/app_error.h"
#include "domain/types.h"
#include "net/errors.h"
#include "net/url.h"
#include "swidoc/client/authorization.h"
#include "swidoc/client/response.h"

namespace quillbay::swidoc::client {
namespace {

constexpr std::string_view code = "swidoc/token-invalid";

}  // namespace

void probe_token(const net::HttpClient& http, std::string_view api_base, std::string_view token) {
  const auto reply = net::or_network_error(code, [&] {
    net::Request request;
    request.url = net::build_url(api_base, {"api", "v1", "documents", probe_document_id});
    request.headers = {bearer_header(token)};
    // The status says nothing here: only the body decides.
    const net::Response response = http.send(request);
    try {
      return read_probe_response(response.body);
    } catch (const domain::DecodeError& error) {
      // Converted inside the callback, so or_network_error sees a net error, not the parser's own
      // exception.
      throw net::decode_error(error.what());
    }
  });
  // The comparison is exact, including upper case.
  if (!reply.error || reply.error->error_code == "DOCUMENT_NOT_FOUND") return;
  throw to_app_error(code, describe(*reply.error));
}

}  // namespace quillbay::swidoc::client
