#pragma once
// The envelope Swidoc wraps around every answer: a result, an error, or
// (read as such) neither. Reading is strict: a key given twice is refused,
// unknown keys are ignored, a missing or null optional member is absent, and
// each record is also accepted as an array of its values in order.
#include <optional>
#include <string>
#include <string_view>

namespace quillbay::swidoc::client {

struct ResponseError {
  std::string error_code;  // "DOCUMENT_NOT_FOUND"
  std::string error_message;
};

// The token probe asks for nothing: its result must be absent or null.
struct EmptyResult {};

struct UploadResponse {
  bool success = false;  // read, but not what decides the outcome
  std::string document_id;
};

template <class Result>
struct Response {
  std::optional<Result> result;
  std::optional<ResponseError> error;
};

// Throw domain::DecodeError, whose text never quotes the body.
Response<EmptyResult> read_probe_response(std::string_view body);
Response<UploadResponse> read_upload_response(std::string_view body);

// Descriptions for the log. The peer's errorMessage is left out (it may
// echo what we sent, the token included), and an errorCode is written only
// when it has the form of one.
std::string describe(const ResponseError& error);
std::string describe(const Response<UploadResponse>& response);

}  // namespace quillbay::swidoc::client
