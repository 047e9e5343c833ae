#pragma once
// The failure of one HTTP exchange. Its description is built from our own
// fields only (kind, status, libcurl's code and curl_easy_strerror text): it
// never holds the URL, a header, a body or libcurl's error buffer, which may
// quote any of them.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbay::net {

enum class HttpErrorKind {
  Request,   // failed while sending or before any answer began (a network issue)
  Builder,   // the request could not be built (bad URL, bad header value)
  Redirect,  // a redirect that may not be followed, or too many
  Status,    // an answer whose status the caller rejects
  Body,      // reading the answer failed after it began (a broken body, a time-out)
  Decode,    // the body could not be decoded (JSON)
  Aborted,   // ended by the request's abort flag (TransferAbort): no failure of the peer
};

std::string_view kind_name(HttpErrorKind kind);

class HttpError : public std::runtime_error {
 public:
  struct Fields {
    HttpErrorKind kind;
    std::optional<long> status;        // of the answer, when one began
    std::optional<int> curl_code;      // CURLcode
    std::optional<std::string> cause;  // our own wording, or a decoder's
  };

  explicit HttpError(Fields fields);

  HttpErrorKind kind() const { return fields_.kind; }
  const std::optional<long>& status() const { return fields_.status; }
  const std::optional<int>& curl_code() const { return fields_.curl_code; }
  // The detailed description, e.g.
  // HttpError { kind: Request, curl: 7 (Couldn't connect to server) }
  std::string describe() const { return what(); }

 private:
  Fields fields_;
};

HttpError builder_error(std::string_view cause);
HttpError decode_error(std::string_view cause);

}  // namespace quillbay::net
