#include "net/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/text.h"
#include "net/curl_global.h"
#include "net/url.h"

namespace quillbay::net {
namespace {

// Idle handles kept per client: they keep their connections alive for reuse.
constexpr std::size_t max_idle_handles = 8;
constexpr const char* allowed_protocols = "http,https";
// Loopback is never sent through a proxy from the environment.
constexpr const char* never_proxied = "127.0.0.1,localhost,::1";

// curl_easy_setopt is variadic and converts nothing, so T must be exactly the type the option
// reads: long, curl_off_t or a pointer. Hence 1L instead of 1 in the calls below, and the casts of
// sizes and time-outs.
template <class T>
void set_option(CURL* handle, CURLoption option, T value) {
  if (const CURLcode code = curl_easy_setopt(handle, option, value); code != CURLE_OK) {
    throw HttpError({HttpErrorKind::Builder, std::nullopt, static_cast<int>(code),
                     "libcurl refused an option"});
  }
}

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

void append_line(HeaderList& list, const std::string& line) {
  curl_slist* head = curl_slist_append(list.get(), line.c_str());
  if (head == nullptr) throw std::bad_alloc();
  // The old head is now part of the list that `head` starts: not freed.
  static_cast<void>(list.release());
  list.reset(head);
}

bool is_token_char(unsigned char c) {
  // These are the token characters of the HTTP grammar. The view leaves out the literal's closing
  // NUL, so a NUL byte is refused too.
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool valid_header_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name) {
    if (!is_token_char(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

// Control characters (a line break above all) would split the request.
bool valid_header_value(std::string_view value) {
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    // The cast to unsigned matters: where char is signed, a UTF-8 byte such as 0xC3 would be
    // negative and fall below 0x20. As written, bytes from 0x80 up pass, and so does a tab.
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// POST, PUT and PATCH always state their content, if only "Content-Length: 0";
// servers wait for it otherwise.
bool carries_content(const Request& request) {
  // A body counts for any method, so a DELETE or GET with one carries content as well.
  return request.body || request.method == Method::Post || request.method == Method::Put ||
         request.method == Method::Patch;
}

// The header lines as libcurl takes them: the client's defaults that the
// request does not replace, then the request's own.
HeaderList header_lines(const Headers& defaults, const Request& request) {
  std::vector<Header> fields;
  for (const Header& header : defaults.entries()) {
    // Names compare without regard to case: a request's "accept" drops a default "Accept". Fields
    // repeated within one of the two lists all stay.
    if (!request.headers.contains(header.name)) fields.push_back(header);
  }
  const auto& own = request.headers.entries();
  fields.insert(fields.end(), own.begin(), own.end());

  HeaderList list;
  for (const Header& header : fields) {
    if (!valid_header_name(header.name)) throw builder_error("invalid header name");
    if (!valid_header_value(header.value)) {
      throw builder_error("invalid value for header " + header.name);
    }
    // "Name;" is libcurl's way to send a field with an empty value.
    append_line(list, header.value.empty() ? header.name + ";" : header.name + ": " + header.value);
  }
  // A Content-Type among the client's defaults counts as well, so it wins over the type stored in
  // the body.
  const bool own_content_type =
      request.headers.contains("Content-Type") || defaults.contains("Content-Type");
  if (request.body && !own_content_type) {
    append_line(list, "Content-Type: " + request.body->content_type);
  } else if (!request.body && carries_content(request) && !own_content_type) {
    append_line(list, "Content-Type:");  // none of libcurl's form type for an empty body
  }
  // No "Expect: 100-continue" round trip before large bodies.
  if (request.body && !request.headers.contains("Expect") && !defaults.contains("Expect")) {
    append_line(list, "Expect:");
  }
  return list;
}

const char* method_name(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Head:
      return "HEAD";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

// Expects a freshly reset handle, since it sets only what the method needs. DELETE without a body,
// for example, is set up as a GET and then renamed, while GET with a body is set up as a POST and
// renamed back.
void set_method_and_body(CURL* handle, const Request& request) {
  if (request.method == Method::Head) {
    if (request.body) throw builder_error("a HEAD request has no body");
    set_option(handle, CURLOPT_NOBODY, 1L);
    return;
  }
  if (carries_content(request)) {
    // Without a body the view points at an empty literal, not at null: given a null pointer,
    // libcurl would fetch the POST data from its read callback instead.
    const std::string_view bytes = request.body ? std::string_view(request.body->bytes) : "";
    set_option(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(bytes.size()));
    // libcurl keeps this pointer without copying the bytes, so the request must live until the
    // transfer ends. The size set before it lets a body contain NUL bytes.
    set_option(handle, CURLOPT_POSTFIELDS, bytes.data());
  } else {
    set_option(handle, CURLOPT_HTTPGET, 1L);
  }
  // libcurl says POST for any body and GET otherwise; every other method is named.
  if (request.method != Method::Post && (request.method != Method::Get || request.body)) {
    set_option(handle, CURLOPT_CUSTOMREQUEST, method_name(request.method));
  }
}

std::string_view without_line_end(std::string_view line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  return line;
}

// Takes the three digits after the first space: in "HTTP/1.1 200 OK" the space is at 8, so
// characters 9 to 11 give 200. A line too short for three digits, or with another character among
// them, gives none.
std::optional<long> status_of_status_line(std::string_view line) {
  const std::size_t space = line.find(' ');
  if (space == std::string_view::npos || line.size() < space + 4) return std::nullopt;
  long status = 0;
  for (const char c : line.substr(space + 1, 3)) {
    if (c < '0' || c > '9') return std::nullopt;
    status = status * 10 + (c - '0');
  }
  return status;
}

// One request on one handle: what has arrived so far, and where the body goes.
class Exchange {
 public:
  Exchange(CURL* handle, const RedirectPolicy& redirects, const std::optional<TransferAbort>& abort)
      : handle_(handle), redirects_(redirects), abort_(abort) {}

  void collect_body(std::string& body, std::size_t max_bytes) {
    body_ = &body;
    max_body_bytes_ = max_bytes;
  }
  void stream_body(const HeadHandler& on_head, const ChunkHandler& on_chunk) {
    on_head_ = &on_head;
    on_chunk_ = &on_chunk;
  }

  void install() {
    set_option(handle_, CURLOPT_HEADERFUNCTION, &Exchange::header_callback);
    set_option(handle_, CURLOPT_HEADERDATA, this);
    set_option(handle_, CURLOPT_WRITEFUNCTION, &Exchange::write_callback);
    set_option(handle_, CURLOPT_WRITEDATA, this);
    if (abort_) {
      set_option(handle_, CURLOPT_XFERINFOFUNCTION, &Exchange::progress_callback);
      set_option(handle_, CURLOPT_XFERINFODATA, this);
      set_option(handle_, CURLOPT_NOPROGRESS, 0L);
    }
  }

  // Runs the transfer; true when it ran to its end, false when a handler
  // stopped it. Throws HttpError, or what a handler threw.
  bool perform() {
    if (abort_ && abort_->raised()) throw aborted();
    const CURLcode code = curl_easy_perform(handle_);
    if (failure_) std::rethrow_exception(failure_);
    if (stopped_) return false;
    if (code == CURLE_ABORTED_BY_CALLBACK && abort_ && abort_->raised()) throw aborted();
    if (code != CURLE_OK) throw transfer_error(code);
    if (on_head_ != nullptr && !head_delivered_) return deliver_head();
    return true;
  }

  ResponseHead head() const {
    ResponseHead head;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &head.status);
    char* url = nullptr;
    curl_easy_getinfo(handle_, CURLINFO_EFFECTIVE_URL, &url);
    if (url != nullptr) head.url = url;
    // Copies the fields, because the head may be built twice: during the transfer for the head
    // handler and again for the final result.
    head.headers = Headers(fields_);
    return head;
  }

 private:
  // Exceptions must not unwind through libcurl's C code. They are stored here and rethrown by
  // perform; returning 0 for a line that has bytes tells libcurl to abort.
  static std::size_t header_callback(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    try {
      self.take_header_line(std::string_view(data, length));
    } catch (...) {
      self.failure_ = std::current_exception();
      return 0;
    }
    return length;
  }

  // Non-zero ends the transfer with CURLE_ABORTED_BY_CALLBACK.
  static int progress_callback(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Exchange*>(user)->abort_->raised() ? 1 : 0;
  }

  static std::size_t write_callback(char* data, std::size_t size, std::size_t count, void* user) {
    auto& self = *static_cast<Exchange*>(user);
    const std::size_t length = size * count;
    self.answer_began_ = true;
    try {
      if (!self.take_body(std::string_view(data, length))) {
        self.stopped_ = true;
        return 0;
      }
    } catch (...) {
      self.failure_ = std::current_exception();
      return 0;
    }
    return length;
  }

  void take_header_line(std::string_view raw) {
    const std::string_view line = without_line_end(raw);
    answer_began_ = true;
    if (line.starts_with("HTTP/")) {  // a new answer: an interim one or a redirect came before
      fields_.clear();
      redirect_pending_ = false;
      block_status_ = status_of_status_line(line);
      return;
    }
    if (line.empty()) return end_of_header_block();
    if (line.front() == ' ' || line.front() == '\t') {  // obsolete line folding
      if (!fields_.empty()) fields_.back().value += " " + std::string(domain::trim(line));
      return;
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    fields_.push_back(
        {std::string(line.substr(0, colon)), std::string(domain::trim(line.substr(colon + 1)))});
  }

  // After an interim answer, or a redirect that libcurl is about to follow, the
  // answer to this request has not begun yet.
  void end_of_header_block() {
    const long status = block_status_.value_or(0);
    // Example: 100 followed by 200 clears answer_began_ at the end of the first block, and the
    // line "HTTP/1.1 200 OK" sets it again. A connection lost between the two is thus reported as
    // Request, not Body.
    if (status >= 100 && status < 200) {
      answer_began_ = false;
    } else if (redirects_.follow && status >= 300 && status < 400 && has_location()) {
      redirect_pending_ = true;
      answer_began_ = false;
    }
  }

  bool has_location() const {
    return std::any_of(fields_.begin(), fields_.end(), [](const Header& field) {
      return header_name_equals(field.name, "Location");
    });
  }

  bool take_body(std::string_view data) {
    if (body_ != nullptr) {
      if (data.size() > max_body_bytes_ - body_->size()) throw body_too_large();
      body_->append(data);
      return true;
    }
    if (!head_delivered_ && !deliver_head()) return false;
    return data.empty() || (*on_chunk_)(data);
  }

  bool deliver_head() {
    // Set before the call, so that a handler that throws or returns false is not called a second
    // time.
    head_delivered_ = true;
    return (*on_head_)(head());
  }

  // The URL was checked before sending, so a refused URL or scheme comes from a
  // redirect being followed; without one, it is a reply that is no HTTP answer.
  HttpErrorKind kind_of(CURLcode code) const {
    const bool refused_url = code == CURLE_UNSUPPORTED_PROTOCOL || code == CURLE_URL_MALFORMAT;
    // Example: a followed 302 that points to an ftp address fails with an unsupported protocol
    // while redirect_pending_ is set, which gives Redirect.
    if (code == CURLE_TOO_MANY_REDIRECTS || (refused_url && redirect_pending_)) {
      return HttpErrorKind::Redirect;
    }
    if (code == CURLE_BAD_FUNCTION_ARGUMENT || code == CURLE_NOT_BUILT_IN ||
        code == CURLE_UNKNOWN_OPTION) {
      return HttpErrorKind::Builder;
    }
    return answer_began_ ? HttpErrorKind::Body : HttpErrorKind::Request;
  }

  // Ends the transfer where it is: the rest of the body is never read.
  HttpError body_too_large() const {
    return HttpError(
        {HttpErrorKind::Body, block_status_, std::nullopt,
         "the answer's body is larger than " + std::to_string(max_body_bytes_) + " bytes"});
  }

  HttpError aborted() const {
    return HttpError({HttpErrorKind::Aborted, answer_began_ ? block_status_ : std::nullopt,
                      std::nullopt, "the transfer was aborted by its caller"});
  }

  HttpError transfer_error(CURLcode code) const {
    const HttpErrorKind kind = kind_of(code);
    // For a Request failure, the last status seen can only be that of an interim answer or a
    // followed redirect, so it is left out.
    const std::optional<long> status =
        kind == HttpErrorKind::Request ? std::nullopt : block_status_;
    return HttpError({kind, status, static_cast<int>(code), std::nullopt});
  }

  CURL* handle_;
  const RedirectPolicy& redirects_;
  const std::optional<TransferAbort>& abort_;
  std::string* body_ = nullptr;
  std::size_t max_body_bytes_ = 0;
  const HeadHandler* on_head_ = nullptr;
  const ChunkHandler* on_chunk_ = nullptr;

  std::vector<Header> fields_;
  // Status of the latest header block, interim answers and redirects included; none before the
  // first status line or when that line could not be read.
  std::optional<long> block_status_;
  bool answer_began_ = false;
  bool redirect_pending_ = false;
  bool head_delivered_ = false;
  bool stopped_ = false;
  std::exception_ptr failure_;
};

}  // namespace

class HttpClient::Impl {
 public:
  explicit Impl(HttpClientOptions options) : options_(std::move(options)) {
    ensure_curl_initialised();
  }
  ~Impl() {
    for (CURL* handle : idle_) curl_easy_cleanup(handle);
  }
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;

  // Runs one request on a pooled handle; `exchange_setup` says where the body goes.
  template <class Setup>
  std::pair<ResponseHead, bool> run(const Request& request,
                                    const std::optional<TransferAbort>& abort,
                                    Setup&& exchange_setup) {
    try {
      Url::parse(request.url);
    } catch (const UrlError& error) {
      throw builder_error(error.what());
    }
    Lease lease(*this);
    HeaderList headers = header_lines(options_.default_headers, request);
    Exchange exchange(lease.handle, options_.redirects, abort);
    exchange_setup(exchange);
    configure(lease.handle, request, headers.get());
    exchange.install();
    const bool completed = exchange.perform();
    return {exchange.head(), completed};
  }

 private:
  struct Lease {
    explicit Lease(Impl& pool) : owner(pool), handle(pool.acquire()) {}
    ~Lease() { owner.release(handle); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Impl& owner;
    CURL* handle;
  };

  CURL* acquire() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        // The handle returned last is taken first, as its connections are the most likely to be
        // still open.
        CURL* handle = idle_.back();
        idle_.pop_back();
        return handle;
      }
    }
    CURL* handle = curl_easy_init();
    if (handle == nullptr) throw std::bad_alloc();
    return handle;
  }

  void release(CURL* handle) {
    // libcurl 7.88 leaks the cookie file list in curl_easy_reset: drop it first
    // (the shared cookies stay).
    if (options_.cookies) curl_easy_setopt(handle, CURLOPT_COOKIEFILE, nullptr);
    // Clears the options, including pointers into the finished request, but keeps the open
    // connections. It runs outside the lock because the handle is not in the pool yet.
    curl_easy_reset(handle);
    std::lock_guard lock(mutex_);
    // The pool limits idle handles, not parallel requests: if nine requests end together on an
    // empty pool, eight handles are kept and the ninth is closed.
    if (idle_.size() < max_idle_handles) {
      idle_.push_back(handle);
    } else {
      curl_easy_cleanup(handle);
    }
  }

  void configure(CURL* handle, const Request& request, curl_slist* headers) const {
    set_option(handle, CURLOPT_URL, request.url.c_str());
    set_option(handle, CURLOPT_NOSIGNAL, 1L);
    set_option(handle, CURLOPT_PROTOCOLS_STR, allowed_protocols);
    set_option(handle, CURLOPT_REDIR_PROTOCOLS_STR, allowed_protocols);
    set_option(handle, CURLOPT_NOPROXY, never_proxied);
    set_option(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    set_option(handle, CURLOPT_CONNECTTIMEOUT_MS,
               static_cast<long>(options_.connect_timeout.count()));
    set_option(handle, CURLOPT_LOW_SPEED_LIMIT, options_.stall_speed);
    set_option(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options_.stall_timeout.count()));
    if (options_.total_timeout) {
      set_option(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.total_timeout->count()));
    }
    set_option(handle, CURLOPT_FOLLOWLOCATION, options_.redirects.follow ? 1L : 0L);
    set_option(handle, CURLOPT_MAXREDIRS, options_.redirects.max_redirects);
    if (options_.cookies) {
      set_option(handle, CURLOPT_SHARE,
                 static_cast<CURLSH*>(detail::cookie_share(*options_.cookies)));
      set_option(handle, CURLOPT_COOKIEFILE, "");  // turns the cookie engine on, reads no file
    }
    set_option(handle, CURLOPT_HTTPHEADER, headers);
    set_method_and_body(handle, request);
  }

  const HttpClientOptions options_;  // holds the cookie share: outlives the handles
  // Guards idle_ alone; options_ is const and is read without it.
  std::mutex mutex_;
  std::vector<CURL*> idle_;
};

Body form_body(const FormPairs& pairs) {
  return {"application/x-www-form-urlencoded", form_encode(pairs)};
}

Body json_body(std::string json_text) { return {"application/json", std::move(json_text)}; }

Body raw_body(std::string content_type, std::string bytes) {
  return {std::move(content_type), std::move(bytes)};
}

HttpClient::HttpClient() : HttpClient(HttpClientOptions{}) {}

HttpClient::HttpClient(HttpClientOptions options)
    : impl_(std::make_shared<Impl>(std::move(options))) {}

Response HttpClient::send(const Request& request) const {
  Response response;
  const auto collect = [&](Exchange& exchange) {
    exchange.collect_body(response.body, request.max_body_bytes);
  };
  static_cast<ResponseHead&>(response) = impl_->run(request, abort_, collect).first;
  return response;
}

StreamResult HttpClient::stream(const Request& request, const HeadHandler& on_head,
                                const ChunkHandler& on_chunk) const {
  auto [head, completed] = impl_->run(
      request, abort_, [&](Exchange& exchange) { exchange.stream_body(on_head, on_chunk); });
  return {std::move(head), completed};
}

HttpClient HttpClient::watching(TransferAbort abort) const {
  HttpClient handle = *this;
  handle.abort_ = std::move(abort);
  return handle;
}

void require_success(const ResponseHead& head) {
  // A 3xx answer is rejected too, which matters when redirects are not followed.
  if (head.status < 200 || head.status > 299) {
    throw HttpError({HttpErrorKind::Status, head.status, std::nullopt, std::nullopt});
  }
}

}  // namespace quillbay::net
