/*
 * Parses, checks and builds http(s) URLs on top of libcurl's URL API. Url::parse takes a text
 * through a byte check, libcurl's parser and the scheme and host checks, then copies the parts out
 * of a handle that lives for that call only. The checks on text and build_url rest on it. A
 * refusal travels as UrlError, which is_http_url and origin_of turn into false and an empty
 * string.
 */
#include "net/url.h"

#include <curl/curl.h>
#include <fmt/format.h>

#include <algorithm>
#include <memory>

#include "domain/text.h"
#include "net/percent.h"

namespace quillbay::net {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlHandleDeleter>;

UrlError parser_error(CURLUcode code) {
  return UrlError(fmt::format("UrlError {{ code: {}, reason: {} }}", static_cast<int>(code),
                              curl_url_strerror(code)));
}

UrlError own_error(std::string_view reason) {
  return UrlError(fmt::format("UrlError {{ reason: {} }}", reason));
}

bool has_control_byte(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and count as below 0x20
    // without this cast.
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// One part of the URL; none when the URL lacks it.
std::optional<std::string> url_part(CURLU* handle, CURLUPart part, unsigned int flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) {
    return std::nullopt;
  }
  // libcurl allocates the text and leaves it to the caller, hence the copy before curl_free.
  std::string copy(value);
  curl_free(value);
  return copy;
}

std::optional<std::string> non_empty(std::optional<std::string> part) {
  if (part && part->empty()) return std::nullopt;
  return part;
}

// Setting a part to null clears it in the handle itself, so whatever else is wanted from the
// handle must be read before this call.
std::string strip_to_path(CURLU* handle) {
  for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS,
                               CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
    curl_url_set(handle, part, nullptr, 0);
  }
  return url_part(handle, CURLUPART_URL).value_or("");
}

}  // namespace

Url Url::parse(std::string_view text) {
  // libcurl reads a C string: a NUL would cut the text short.
  if (text.find('\0') != std::string_view::npos || has_control_byte(text)) {
    throw own_error("control character");
  }
  UrlHandle handle(curl_url());
  if (!handle) throw own_error("out of memory");
  const std::string owned(text);
  // With no flags set, libcurl guesses no scheme, so "example.ch/a" is refused here.
  if (const CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), 0);
      code != CURLUE_OK) {
    throw parser_error(code);
  }
  Url url;
  url.scheme_ = domain::lower_ascii(url_part(handle.get(), CURLUPART_SCHEME).value_or(""));
  if (url.scheme_ != "http" && url.scheme_ != "https")
    throw own_error("scheme is not http or https");
  url.host_ = url_part(handle.get(), CURLUPART_HOST).value_or("");
  if (url.host_.empty()) throw own_error("no host");
  url.port_ = std::stoi(url_part(handle.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0"));
  url.path_ = url_part(handle.get(), CURLUPART_PATH).value_or("/");
  url.query_ = non_empty(url_part(handle.get(), CURLUPART_QUERY));
  url.fragment_ = non_empty(url_part(handle.get(), CURLUPART_FRAGMENT));
  url.text_ = url_part(handle.get(), CURLUPART_URL).value_or(owned);
  url.without_query_ = strip_to_path(handle.get());
  return url;
}

std::string Url::origin() const {
  return fmt::format("{}://{}:{}", scheme_, domain::lower_ascii(host_), port_);
}

namespace {

// 127.0.0.0/8 written as four decimal parts: a name such as
// "127.0.0.1.example.ch" is not one.
bool is_loopback_ipv4(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = host.find('.', start);
    // Without a further dot the count is still at least the length left, so substr takes the rest.
    const std::string_view part = host.substr(start, dot - start);
    // The length and digit tests run before std::stoi, which therefore can neither throw nor
    // overflow.
    if (part.empty() || part.size() > 3 ||
        part.find_first_not_of("0123456789") != std::string_view::npos ||
        std::stoi(std::string(part)) > 255) {
      return false;
    }
    if (++parts == 1 && part != "127") return false;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // "127.1" gets this far with two parts and is refused.
  return parts == 4;
}

}  // namespace

bool is_http_url(std::string_view text) {
  try {
    Url::parse(text);
    return true;
  } catch (const UrlError&) {
    return false;
  }
}

bool is_https_or_loopback(const Url& url) {
  // Url keeps the host's case as parsed. Names are then matched whole, so "localhost.example.ch"
  // is no loopback host.
  const std::string host = domain::lower_ascii(url.host());
  const bool loopback = host == "localhost" || host == "[::1]" || is_loopback_ipv4(host);
  return url.scheme() == "https" || (url.scheme() == "http" && loopback);
}

std::string origin_of(const std::string& url) {
  try {
    const auto parsed = Url::parse(url);
    const int default_port = parsed.scheme() == "https" ? 443 : 80;
    std::string origin = parsed.scheme() + "://" + parsed.host();
    if (parsed.port() != default_port) origin += ":" + std::to_string(parsed.port());
    return origin;
  } catch (const UrlError&) {
    return {};
  }
}

std::string percent_encode_path_segment(std::string_view segment) {
  // The loop below lets dots through, so these two need a case of their own; "a..b" stays as it
  // is.
  if (segment == ".") return "%2E";
  if (segment == "..") return "%2E%2E";
  std::string out;
  out.reserve(segment.size());
  for (const char c : segment) {
    // Works byte by byte: "a/b" becomes "a%2Fb", and a two-byte UTF-8 letter becomes two escapes.
    const auto byte = static_cast<unsigned char>(c);
    if (is_ascii_alphanumeric(byte) || byte == '-' || byte == '.' || byte == '_' || byte == '~') {
      out += c;
    } else {
      append_percent_escape(out, byte);
    }
  }
  return out;
}

std::string build_url(std::string_view base, const std::vector<std::string_view>& segments,
                      const FormPairs& query) {
  const Url parsed_base = Url::parse(base);
  if (parsed_base.query() || parsed_base.fragment())
    throw own_error("base has a query or fragment");
  std::string url(base);
  while (!url.empty() && url.back() == '/') url.pop_back();
  for (const std::string_view segment : segments) {
    url += '/';
    url += percent_encode_path_segment(segment);
  }
  if (!query.empty()) {
    url += '?';
    url += form_encode(query);
  }
  return url;
}

}  // namespace quillbay::net
