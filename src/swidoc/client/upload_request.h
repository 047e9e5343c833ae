#pragma once
// The upload of one file to Swidoc and what its answer means.
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"
#include "swidoc/client/response.h"

namespace quillbay::swidoc::client {

struct UploadOutcome {
  // Swidoc's id of the stored document; none when the archive held the
  // file already.
  std::optional<std::string> document_id;

  bool already_archived() const { return !document_id; }
};

// What a readable 2xx answer means: a result is the upload (an error beside
// it is ignored); FILE_WAS_ALREADY_UPLOADED is the file already archived.
// Throws AppError: swidoc/token-invalid for FAILED_TO_VALIDATE_API_KEY,
// swidoc/upload-failed for neither result nor error, or any other code.
UploadOutcome decide_upload(const Response<UploadResponse>& reply);

// POSTs the body (upload_body) with the token. Throws AppError:
// shared/network-issues when no answer came; swidoc/upload-failed for a
// status outside 2xx (its body unread), an unreadable answer, or what
// decide_upload refuses. Raising `abort` ends it with net::HttpError of kind
// Aborted.
UploadOutcome send_upload(const net::HttpClient& http, std::string_view api_base,
                          std::string_view token, std::string body,
                          std::optional<net::TransferAbort> abort = std::nullopt);

// The standard-output line of an uploaded document, line feed included.
std::string uploaded_line(std::string_view document_id);
// Writes that line to standard output, whole, even from several workers.
void print_uploaded(std::string_view document_id);

}  // namespace quillbay::swidoc::client
