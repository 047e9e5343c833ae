#pragma once
// The handle through which every call to AbaNinja's web API goes: the bearer
// token from the sign-in, an HTTP client of its own (no cookies, no
// browser-like headers) and the API base. Copies share all three, so a
// download job and its workers work on copies of the signed-in client.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abaninja/api/records.h"
#include "domain/app_error.h"
#include "net/form.h"
#include "net/http_client.h"
#include "oauth/token_source.h"

namespace quillbay::abaninja::api {

class AbaClient {
 public:
  // `api_base`: scheme and host of the web API, without a trailing slash.
  AbaClient(std::shared_ptr<oauth::TokenSource> tokens, std::string api_base,
            net::HttpClientOptions http_options = {});

  const std::string& api_base() const { return api_base_; }

  // A copy whose requests also end once `abort` is raised, with
  // net::HttpError of kind Aborted (the token's refresh excepted).
  AbaClient watching(net::TransferAbort abort) const;

  // The API base, then each segment percent-encoded (an id can never add or
  // climb a path segment), then the form-encoded query in its order.
  std::string url(const std::vector<std::string_view>& segments,
                  const net::FormPairs& query = {}) const;

  // GET with the bearer token; the answer must have a 2xx status and a body
  // that reads as AbaResponse<T>. Throws AppError: the token source's own,
  // shared/network-issues when nothing was answered, else `code`.
  template <class T>
  AbaResponse<T> get_json(const std::string& url, std::string_view code) const {
    return decode<T>(fetch(net::Method::Get, url, code, std::nullopt), code);
  }

  // PATCH, with the JSON text `body` when given; otherwise as get_json.
  template <class T>
  AbaResponse<T> patch_json(const std::string& url, std::string_view code,
                            std::optional<std::string> body = std::nullopt) const {
    return decode<T>(fetch(net::Method::Patch, url, code, std::move(body)), code);
  }

 private:
  // The body of a 2xx answer.
  std::string fetch(net::Method method, const std::string& url, std::string_view code,
                    std::optional<std::string> body) const;

  template <class T>
  static AbaResponse<T> decode(const std::string& body, std::string_view code) {
    try {
      return read_response<T>(body);
    } catch (const domain::DecodeError& error) {
      throw unreadable_answer(code, error);
    }
  }
  static AppError unreadable_answer(std::string_view code, const domain::DecodeError& error);

  std::shared_ptr<oauth::TokenSource> tokens_;
  net::HttpClient http_;  // a shared handle itself
  std::string api_base_;
};

}  // namespace quillbay::abaninja::api
