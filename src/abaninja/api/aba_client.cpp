#include "abaninja/api/aba_client.h"

#include "net/errors.h"
#include "net/url.h"

namespace quillbay::abaninja::api {

AbaClient::AbaClient(std::shared_ptr<oauth::TokenSource> tokens, std::string api_base,
                     net::HttpClientOptions http_options)
    : tokens_(std::move(tokens)), http_(std::move(http_options)), api_base_(std::move(api_base)) {
  // Checked once here, so that building a request URL cannot fail later.
  try {
    net::Url::parse(api_base_);
  } catch (const net::UrlError& error) {
    throw new_app_error("abaninja/login-failed",
                        std::string("client failed to build: API base: ") + error.what());
  }
}

AbaClient AbaClient::watching(net::TransferAbort abort) const {
  AbaClient copy = *this;
  copy.http_ = http_.watching(std::move(abort));
  return copy;
}

std::string AbaClient::url(const std::vector<std::string_view>& segments,
                           const net::FormPairs& query) const {
  return net::build_url(api_base_, segments, query);
}

std::string AbaClient::fetch(net::Method method, const std::string& url, std::string_view code,
                             std::optional<std::string> body) const {
  net::Request request{method, url, {}, std::nullopt};
  // Before anything is sent: a missing or unrefreshable token ends the
  // request with the token source's own AppError.
  request.headers.add("Authorization", "Bearer " + tokens_->access_token());
  // The API expects it on every request, GET included.
  request.headers.add("Content-Type", "application/json");
  if (body) request.body = net::json_body(std::move(*body));
  const net::Response response = net::or_network_error(code, [&] { return http_.send(request); });
  if (response.status < 200 || response.status > 299) throw net::status_error(code, response);
  return response.body;
}

AppError AbaClient::unreadable_answer(std::string_view code, const domain::DecodeError& error) {
  return net::network_app_error(code, net::decode_error(error.what()));
}

}  // namespace quillbay::abaninja::api
