/*
 * Turns the body of a Swidoc answer into a typed envelope, and an envelope into text fit for the
 * log. Both public readers go through one template, which parses the body, reads the outer record
 * and hands a present result to the reader it was given. The nested records are opened the same
 * way, against a fixed key list. The describe functions work on the decoded values alone and keep
 * no state.
 */
#include "swidoc/client/response.h"

#include <array>
#include <nlohmann/json.hpp>
#include <span>

#include "domain/json_codec.h"
#include "domain/types.h"

namespace quillbay::swidoc::client {
namespace {

using nlohmann::json;

// The JSON keys of each record, in declaration order.
constexpr std::array<const char*, 2> response_error_keys{"errorCode", "errorMessage"};
// The order matters for the array form: [true, "x"] reads as success = true and documentId = "x",
// so swapping the keys would change what such an answer means.
constexpr std::array<const char*, 2> upload_response_keys{"success", "documentId"};
constexpr std::array<const char*, 2> response_keys{"result", "error"};

// Swidoc's records refuse an array longer than their members before any
// member is read.
domain::JsonRecord record_of(const json& value, std::string name,
                             std::span<const char* const> keys) {
  // With two keys, an array of three elements is refused here, even if its first two are valid.
  domain::JsonRecord record(value, std::move(name), keys);
  record.refuse_extra_elements();
  return record;
}

std::string read_text(const json& value) {
  return domain::read_scalar<std::string>(value, "a string");
}

bool read_bool(const json& value) { return domain::read_scalar<bool>(value, "a boolean"); }

ResponseError read_response_error(const json& value) {
  const auto record = record_of(value, "ResponseError", response_error_keys);
  ResponseError error;
  error.error_code = read_text(record.required("errorCode"));
  error.error_message = read_text(record.required("errorMessage"));
  return error;
}

// Reached only for a result that is present and not null, so it has nothing to return and throws
// for whatever value it gets.
EmptyResult read_empty_result(const json& value) { domain::throw_invalid_type(value, "unit"); }

UploadResponse read_upload_result(const json& value) {
  const auto record = record_of(value, "UploadResponse", upload_response_keys);
  UploadResponse result;
  // Required although the outcome ignores it: an answer without a boolean here is unreadable as a
  // whole.
  result.success = read_bool(record.required("success"));
  result.document_id = read_text(record.required("documentId"));
  return result;
}

template <class Result, class ReadResult>
Response<Result> read_response(std::string_view body, ReadResult read_result) {
  const json value = domain::parse_json_strict(body);
  const auto record = record_of(value, "Response", response_keys);
  Response<Result> response;
  if (const json* result = record.optional("result")) response.result = read_result(*result);
  // Read even when a result was found, so a malformed error beside a good result fails the whole
  // answer.
  if (const json* error = record.optional("error")) response.error = read_response_error(*error);
  return response;
}

// Accepts 1 to 64 ASCII letters, digits or underscores. A code with a space, quote or line feed
// fails, so it cannot break up the log line.
bool looks_like_error_code(const std::string& code) {
  if (code.empty() || code.size() > 64) return false;
  for (const char c : code) {
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) {
      return false;
    }
  }
  return true;
}

}  // namespace

Response<EmptyResult> read_probe_response(std::string_view body) {
  return read_response<EmptyResult>(body, read_empty_result);
}

Response<UploadResponse> read_upload_response(std::string_view body) {
  return read_response<UploadResponse>(body, read_upload_result);
}

std::string describe(const ResponseError& error) {
  const std::string code =
      looks_like_error_code(error.error_code) ? "\"" + error.error_code + "\"" : "(not a code)";
  return "ResponseError { errorCode: " + code + " }";
}

std::string describe(const Response<UploadResponse>& response) {
  // Names only the type, so the document id stays out of the text.
  const std::string result = response.result ? "Some(UploadResponse)" : "None";
  const std::string error = response.error ? "Some(" + describe(*response.error) + ")" : "None";
  return "Response { result: " + result + ", error: " + error + " }";
}

}  // namespace quillbay::swidoc::client
