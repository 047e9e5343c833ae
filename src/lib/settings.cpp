#include "lib/settings.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

namespace quillbay::lib {
namespace {

// Build settings; the update key is the public half of the release key.
constexpr const char* default_abaninja_idp = "https://login.abaninja.ch";
constexpr const char* default_abaninja_web = "https://app.abaninja.ch";
constexpr const char* default_abaninja_api = "https://api.abaninja.ch";
constexpr const char* default_swidoc = "https://api.swidoc.ch";
constexpr const char* default_swidoc_web = "https://www.swidoc.ch";
constexpr const char* default_analytics = "https://eu.i.posthog.com/i/v0/e/";
constexpr const char* default_analytics_key = QUILLBAY_ANALYTICS_KEY;
constexpr const char* default_update =
    "https://www.quillbay.app/_functions/checkUpdate"
    "?target={{target}}&arch={{arch}}&version={{current_version}}";
constexpr const char* default_update_pubkey = QUILLBAY_UPDATE_PUBKEY;

struct UrlParts {
  std::string scheme, host, port;
};

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::optional<UrlParts> parse(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
  UrlParts parts;
  auto get = [&](CURLUPart part, std::string& out) {
    char* value = nullptr;
    if (curl_url_get(url.get(), part, &value, 0) == CURLUE_OK && value) {
      out = value;
      curl_free(value);
    }
  };
  get(CURLUPART_SCHEME, parts.scheme);
  get(CURLUPART_HOST, parts.host);
  get(CURLUPART_PORT, parts.port);
  return parts;
}

bool is_loopback(const std::string& host) {
  return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

std::string checked(const char* variable, const char* fallback, bool is_base) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  std::string text = value;
  const auto parts = parse(text);
  const bool allowed =
      parts && (parts->scheme == "https" || (parts->scheme == "http" && is_loopback(parts->host)));
  if (!allowed) {
    throw SettingsError(std::string(variable) +
                        " must be an https:// address, or http:// on a loopback host");
  }
  if (is_base) {
    while (!text.empty() && text.back() == '/') text.pop_back();
  }
  return text;
}

}  // namespace

std::string origin_of(const std::string& url) {
  const auto parts = parse(url);
  if (!parts) return {};
  std::string origin = parts->scheme + "://" + parts->host;
  if (!parts->port.empty()) origin += ":" + parts->port;
  return origin;
}

Settings load_settings() {
  Settings settings;
  settings.abaninja_idp_base = checked("QUILLBAY_ABANINJA_IDP_BASE", default_abaninja_idp, true);
  settings.abaninja_web_base = checked("QUILLBAY_ABANINJA_WEB_BASE", default_abaninja_web, true);
  settings.abaninja_api_base = checked("QUILLBAY_ABANINJA_API_BASE", default_abaninja_api, true);
  settings.swidoc_base = checked("QUILLBAY_SWIDOC_BASE", default_swidoc, true);
  settings.swidoc_web_base = checked("QUILLBAY_SWIDOC_WEB_BASE", default_swidoc_web, true);
  const char* analytics = std::getenv("QUILLBAY_ANALYTICS_ENDPOINT");
  if (!(analytics && std::string_view(analytics) == "off")) {
    settings.analytics_endpoint = checked("QUILLBAY_ANALYTICS_ENDPOINT", default_analytics, false);
  }
  const char* key = std::getenv("QUILLBAY_ANALYTICS_KEY");
  settings.analytics_key = key && *key ? key : default_analytics_key;
  settings.update_endpoint = checked("QUILLBAY_UPDATE_ENDPOINT", default_update, false);
  const char* pubkey = std::getenv("QUILLBAY_UPDATE_PUBKEY");
  settings.update_pubkey = pubkey && *pubkey ? pubkey : default_update_pubkey;
  return settings;
}

}  // namespace quillbay::lib
