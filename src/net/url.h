#pragma once
// URLs of the web services: parsing and checks with libcurl's URL API, and
// building request URLs from a base, path segments and a query.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "net/form.h"

namespace quillbay::net {

// A text that is no usable http(s) URL. The message names the parser's reason
// only, never the text, whose query may hold a secret.
class UrlError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An absolute http or https URL.
class Url {
 public:
  // Throws UrlError for a relative or malformed text and for any other scheme.
  static Url parse(std::string_view text);

  // The whole URL as libcurl normalises it.
  const std::string& text() const { return text_; }
  const std::string& scheme() const { return scheme_; }  // lower case
  const std::string& host() const { return host_; }      // IPv6 in brackets
  int port() const { return port_; }                     // the scheme's default when none is given
  const std::string& path() const { return path_; }      // "/" at least, still encoded
  // Without the "?" / "#", still encoded; none when the URL has none (an empty
  // one counts as none).
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // scheme://host:port, host in lower case, port always written.
  std::string origin() const;
  bool same_origin(const Url& other) const { return origin() == other.origin(); }
  // scheme://host[:port]/path: no user name, password, query or fragment.
  const std::string& without_query() const { return without_query_; }

 private:
  Url() = default;
  std::string text_;
  std::string scheme_;
  std::string host_;
  int port_ = 0;
  std::string path_;
  std::string without_query_;
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// Whether `text` is what Url::parse accepts: an absolute http or https URL
// with a host.
bool is_http_url(std::string_view text);

// https, or http on a loopback host: the addresses a service setting, an
// update or its download may have.
bool is_https_or_loopback(const Url& url);

// The origin of `url` as a web page writes it: scheme://host, then ":port"
// unless it is the scheme's default. Empty when `url` is no http(s) URL.
std::string origin_of(const std::string& url);

// Encodes every byte except the unreserved characters of RFC 3986 (letters,
// digits, "-._~") as %XX, so that an id can never add, leave or end a path
// segment. The segments "." and ".." are written "%2E" and "%2E%2E" so that
// they stay names and never climb the path.
std::string percent_encode_path_segment(std::string_view segment);

// `base` (scheme and host, maybe a path, a trailing "/" ignored) followed by
// "/" and each segment percent-encoded, then "?" and the form-encoded query
// when it has pairs. Throws UrlError when the base is no http(s) URL.
std::string build_url(std::string_view base, const std::vector<std::string_view>& segments,
                      const FormPairs& query = {});

}  // namespace quillbay::net
