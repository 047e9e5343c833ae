/*
 * Sends one file's upload body to Swidoc and turns the reply into an outcome or an error. The
 * request passes through three stages: the transfer, the status check and the decoding of the
 * body, and only a decoded reply reaches the decision on what it means. A separate pair of
 * functions reports a stored document on standard output, under a lock shared by all callers.
 */
#include "swidoc/client/upload_request.h"

#include <cstdio>
#include <mutex>

#include "domain/app_error.h"
#include "domain/types.h"
#include "net/errors.h"
#include "net/url.h"
#include "swidoc/client/authorization.h"

namespace quillbay::swidoc::client {
namespace {

constexpr std::string_view upload_failed = "swidoc/upload-failed";

}  // namespace

UploadOutcome decide_upload(const Response<UploadResponse>& reply) {
  if (reply.result) return {reply.result->document_id};
  // Must precede the reads of the error's code below, which need an error to be there.
  if (!reply.error) throw to_app_error(upload_failed, describe(reply));
  const std::string& code = reply.error->error_code;
  if (code == "FILE_WAS_ALREADY_UPLOADED") return {std::nullopt};
  if (code == "FAILED_TO_VALIDATE_API_KEY") {
    throw to_app_error("swidoc/token-invalid", describe(*reply.error));
  }
  throw to_app_error(upload_failed, describe(*reply.error));
}

UploadOutcome send_upload(const net::HttpClient& http, std::string_view api_base,
                          std::string_view token, std::string body,
                          std::optional<net::TransferAbort> abort) {
  net::Request request;
  request.method = net::Method::Post;
  request.headers = {bearer_header(token), {"Content-Type", "application/json"}};
  request.body = net::json_body(std::move(body));
  const net::Response response = net::or_network_error(upload_failed, [&] {
    // Built inside the wrapper, so a failure to form the address takes the same path as a failed
    // send.
    request.url = net::build_url(api_base, {"api", "v1", "documents"});
    // The abort handle is moved out here, so this call can run only once.
    return abort ? http.watching(std::move(*abort)).send(request) : http.send(request);
  });
  // An error code in the body of a refused status plays no part.
  if (response.status < 200 || response.status > 299)
    throw net::status_error(upload_failed, response);
  const auto reply = net::or_network_error(upload_failed, [&] {
    try {
      return read_upload_response(response.body);
    } catch (const domain::DecodeError& error) {
      // Recast as a network-layer error inside the wrapper, which then handles it like the other
      // failures of that layer.
      throw net::decode_error(error.what());
    }
  });
  // Outside the wrapper, since what it throws is already an application error.
  return decide_upload(reply);
}

std::string uploaded_line(std::string_view document_id) {
  return "swidoc document upload " + std::string(document_id) + "\n";
}

void print_uploaded(std::string_view document_id) {
  static std::mutex output;
  // Built before the lock is taken, so workers wait only for the write and the flush.
  const std::string line = uploaded_line(document_id);
  std::lock_guard lock(output);
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace quillbay::swidoc::client
