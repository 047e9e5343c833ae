#include "swidoc/client/response.h"

#include <nlohmann/json.hpp>

#include "domain/json_codec.h"
#include "domain/types.h"

namespace quillbay::swidoc::client {
namespace {

using domain::DecodeError;
using nlohmann::json;

// The members of one record, by key in the object form or by position in
// the array form.
class Record {
 public:
  Record(const json& value, std::string name, std::size_t count)
      : value_(value), name_(std::move(name)), count_(count) {
    if (!value.is_object() && !value.is_array())
      domain::throw_invalid_type(value, "struct " + name_);
    if (value.is_array() && value.size() > count_) {
      throw DecodeError("invalid length " + std::to_string(value.size()) +
                        ", expected fewer elements in array");
    }
  }

  const json& required(std::size_t index, const char* key) const {
    const json* member = find(index, key);
    if (!member) missing(key);
    return *member;
  }

  // Absent when missing from the object, or null.
  const json* optional(std::size_t index, const char* key) const {
    const json* member = find(index, key);
    if (!member && value_.is_array()) missing(key);
    return member && !member->is_null() ? member : nullptr;
  }

 private:
  const json* find(std::size_t index, const char* key) const {
    if (value_.is_array()) return index < value_.size() ? &value_[index] : nullptr;
    const auto it = value_.find(key);
    return it == value_.end() ? nullptr : &*it;
  }

  [[noreturn]] void missing(const char* key) const {
    if (value_.is_object()) throw DecodeError("missing field `" + std::string(key) + "`");
    throw DecodeError("invalid length " + std::to_string(value_.size()) + ", expected struct " +
                      name_ + " with " + std::to_string(count_) + " elements");
  }

  const json& value_;
  std::string name_;
  std::size_t count_;
};

std::string read_text(const json& value) {
  if (!value.is_string()) domain::throw_invalid_type(value, "a string");
  return value.get<std::string>();
}

bool read_bool(const json& value) {
  if (!value.is_boolean()) domain::throw_invalid_type(value, "a boolean");
  return value.get<bool>();
}

ResponseError read_response_error(const json& value) {
  const Record record(value, "ResponseError", 2);
  ResponseError error;
  error.error_code = read_text(record.required(0, "errorCode"));
  error.error_message = read_text(record.required(1, "errorMessage"));
  return error;
}

EmptyResult read_empty_result(const json& value) { domain::throw_invalid_type(value, "unit"); }

UploadResponse read_upload_result(const json& value) {
  const Record record(value, "UploadResponse", 2);
  UploadResponse result;
  result.success = read_bool(record.required(0, "success"));
  result.document_id = read_text(record.required(1, "documentId"));
  return result;
}

template <class Result, class ReadResult>
Response<Result> read_response(std::string_view body, ReadResult read_result) {
  const json value = domain::parse_json_strict(body);
  const Record record(value, "Response", 2);
  Response<Result> response;
  if (const json* result = record.optional(0, "result")) response.result = read_result(*result);
  if (const json* error = record.optional(1, "error")) response.error = read_response_error(*error);
  return response;
}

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
  const std::string result = response.result ? "Some(UploadResponse)" : "None";
  const std::string error = response.error ? "Some(" + describe(*response.error) + ")" : "None";
  return "Response { result: " + result + ", error: " + error + " }";
}

}  // namespace quillbay::swidoc::client
