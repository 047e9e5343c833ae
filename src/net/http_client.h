#pragma once
// The HTTP client of every web service (AbaNinja, Swidoc, analytics, updates),
// over libcurl. http and https only, for requests and redirects; time-outs on
// connecting and on a stalled transfer; redirects followed only when asked.
// A collected answer body has a cap, enforced while it arrives; a streamed one
// is handed over in chunks and the receiver decides. A client handle may
// watch an abort flag that another thread raises to end its requests
// wherever they are. A client is a cheap
// handle: copies share its settings and its connections, and it may be used
// from several threads at once.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "net/cookie_store.h"
#include "net/form.h"
#include "net/headers.h"
#include "net/http_error.h"

namespace quillbay::net {

enum class Method { Get, Head, Post, Put, Patch, Delete };

struct Body {
  std::string content_type;  // sent as Content-Type unless the request sets one
  std::string bytes;
};

Body form_body(const FormPairs& pairs);  // application/x-www-form-urlencoded
Body json_body(std::string json_text);   // application/json
Body raw_body(std::string content_type, std::string bytes);

// What send() takes of an answer's body unless the request says otherwise:
// generous for JSON answers, far below what would hurt the process.
inline constexpr std::size_t default_max_body_bytes = 64 * 1024 * 1024;

// A flag shared by whoever may abort transfers and the clients that watch it.
// Once raised, a watching client's request is not sent, or its transfer ends within
// about a second (libcurl looks at it at least once a second, also while the
// peer is silent), with HttpError of kind Aborted. Copies share the flag.
class TransferAbort {
 public:
  void raise() const { flag_->store(true); }
  bool raised() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

struct Request {
  Method method = Method::Get;
  std::string url;  // absolute http(s)
  Headers headers;  // on top of the client's default headers, replacing those of the same name
  std::optional<Body> body;
  // send() stops the transfer once the body grows past this; stream() hands
  // every chunk over.
  std::size_t max_body_bytes = default_max_body_bytes;
};

struct ResponseHead {
  long status = 0;
  std::string url;  // the final URL, after any redirect followed
  Headers headers;  // of the final answer
};

struct Response : ResponseHead {
  std::string body;
};

struct RedirectPolicy {
  bool follow = false;  // off: a 3xx answer is handed back as it is
  long max_redirects = 10;
};

struct HttpClientOptions {
  Headers default_headers;             // sent with every request
  std::optional<CookieStore> cookies;  // none: no cookies kept or sent
  RedirectPolicy redirects;
  std::chrono::milliseconds connect_timeout{30'000};
  // A transfer that moves less than `stall_speed` bytes/s for `stall_timeout`
  // is aborted.
  long stall_speed = 1;
  std::chrono::seconds stall_timeout{60};
  std::optional<std::chrono::milliseconds> total_timeout;  // none: no limit on the whole request
};

// Streaming: the head comes first, once, before any chunk (or at the end for an
// empty body). Either handler returns false to stop the transfer there; an
// exception thrown by a handler stops it too and leaves `stream` unchanged.
using HeadHandler = std::function<bool(const ResponseHead&)>;
using ChunkHandler = std::function<bool(std::string_view chunk)>;

struct StreamResult {
  ResponseHead head;
  bool completed = false;  // false: a handler stopped the transfer
};

class HttpClient {
 public:
  HttpClient();  // the defaults of HttpClientOptions
  explicit HttpClient(HttpClientOptions options);

  // The whole answer, whatever its status. Throws HttpError: of kind Builder
  // before anything is sent for a URL that is no absolute http(s) one, of
  // kind Body when the body grows past the request's max_body_bytes.
  Response send(const Request& request) const;
  // The answer's body handed over in chunks as it arrives, without a cap.
  // Throws HttpError (Builder for a URL refused as send() refuses it), or
  // what a handler threw.
  StreamResult stream(const Request& request, const HeadHandler& on_head,
                      const ChunkHandler& on_chunk) const;

  // A handle on the same client (settings, connections) whose requests also
  // end once `abort` is raised.
  HttpClient watching(TransferAbort abort) const;

 private:
  class Impl;
  std::shared_ptr<Impl> impl_;
  std::optional<TransferAbort> abort_;
};

// Throws HttpError of kind Status unless the status lies in 200 to 299.
void require_success(const ResponseHead& head);

}  // namespace quillbay::net
