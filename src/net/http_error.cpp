/*
 * Turns the fields of a failed exchange into the one-line text an HttpError carries, and makes the
 * two kinds of error that need neither a status nor a curl code. The text is built once, in the
 * constructor, and what() returns it from then on.
 */
#include "net/http_error.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <utility>

namespace quillbay::net {
namespace {

std::string describe_fields(const HttpError::Fields& fields) {
  std::string text = fmt::format("HttpError {{ kind: {}", kind_name(fields.kind));
  // An absent field leaves no trace: a Decode error with the cause "bad" reads HttpError { kind:
  // Decode, cause: bad }.
  if (fields.status) text += fmt::format(", status: {}", *fields.status);
  if (fields.curl_code) {
    text += fmt::format(", curl: {} ({})", *fields.curl_code,
                        curl_easy_strerror(static_cast<CURLcode>(*fields.curl_code)));
  }
  if (fields.cause) text += fmt::format(", cause: {}", *fields.cause);
  text += " }";
  return text;
}

}  // namespace

std::string_view kind_name(HttpErrorKind kind) {
  switch (kind) {
    case HttpErrorKind::Request:
      return "Request";
    case HttpErrorKind::Builder:
      return "Builder";
    case HttpErrorKind::Redirect:
      return "Redirect";
    case HttpErrorKind::Status:
      return "Status";
    case HttpErrorKind::Body:
      return "Body";
    case HttpErrorKind::Decode:
      return "Decode";
    case HttpErrorKind::Aborted:
      return "Aborted";
  }
  return "Unknown";
}

// The base class is initialised first, so the description reads the fields before the move empties
// them.
HttpError::HttpError(Fields fields)
    : std::runtime_error(describe_fields(fields)), fields_(std::move(fields)) {}

HttpError builder_error(std::string_view cause) {
  return HttpError({HttpErrorKind::Builder, std::nullopt, std::nullopt, std::string(cause)});
}

HttpError decode_error(std::string_view cause) {
  return HttpError({HttpErrorKind::Decode, std::nullopt, std::nullopt, std::string(cause)});
}

}  // namespace quillbay::net
