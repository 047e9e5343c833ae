#include "lib/settings.h"

#include <cstdlib>

#include "lib/build_info.h"
#include "net/url.h"

namespace quillbay::lib {
namespace {

// Build settings; the update key is the public half of the release key.
constexpr const char* default_abaninja_idp = "https://login.abaninja.ch";
constexpr const char* default_abaninja_web = "https://app.abaninja.ch";
constexpr const char* default_abaninja_api = "https://api.abaninja.ch";
constexpr const char* default_swidoc = "https://api.swidoc.ch";
constexpr const char* default_swidoc_web = "https://www.swidoc.ch";
constexpr const char* default_analytics = "https://eu.i.posthog.com/i/v0/e/";
constexpr const char* default_analytics_key = build::analytics_key;
constexpr const char* default_update =
    "https://www.quillbay.app/_functions/checkUpdate"
    "?target={{target}}&arch={{arch}}&version={{current_version}}";
constexpr const char* default_update_pubkey = build::update_pubkey;

std::string checked(const char* variable, const char* fallback, bool is_base) {
  const char* value = std::getenv(variable);
  if (!value || !*value) return fallback;
  std::string text = value;
  bool allowed = false;
  try {
    allowed = net::is_https_or_loopback(net::Url::parse(text));
  } catch (const net::UrlError&) {
  }
  if (!allowed) {
    throw SettingsError(std::string(variable) +
                        " must be an https:// address, or http:// on a loopback host");
  }
  // Bases lose their trailing slashes, so a path that starts with one can be appended: a base
  // ending in /v1// becomes one ending in /v1. Full endpoints stay as given.
  if (is_base) {
    while (!text.empty() && text.back() == '/') text.pop_back();
  }
  return text;
}

}  // namespace

Settings load_settings() {
  Settings settings;
  settings.abaninja_idp_base = checked("QUILLBAY_ABANINJA_IDP_BASE", default_abaninja_idp, true);
  settings.abaninja_web_base = checked("QUILLBAY_ABANINJA_WEB_BASE", default_abaninja_web, true);
  settings.abaninja_api_base = checked("QUILLBAY_ABANINJA_API_BASE", default_abaninja_api, true);
  settings.swidoc_base = checked("QUILLBAY_SWIDOC_BASE", default_swidoc, true);
  settings.swidoc_web_base = checked("QUILLBAY_SWIDOC_WEB_BASE", default_swidoc_web, true);
  const char* analytics = std::getenv("QUILLBAY_ANALYTICS_ENDPOINT");
  // Just the exact text "off" skips this, leaving the endpoint as Settings initialises it; other
  // spellings go through `checked`.
  if (!(analytics && std::string_view(analytics) == "off")) {
    settings.analytics_endpoint = checked("QUILLBAY_ANALYTICS_ENDPOINT", default_analytics, false);
  }
  const char* key = std::getenv("QUILLBAY_ANALYTICS_KEY");
  // An empty variable counts as unset, here and for the update key.
  settings.analytics_key = key && *key ? key : default_analytics_key;
  settings.update_endpoint = checked("QUILLBAY_UPDATE_ENDPOINT", default_update, false);
  const char* pubkey = std::getenv("QUILLBAY_UPDATE_PUBKEY");
  settings.update_pubkey = pubkey && *pubkey ? pubkey : default_update_pubkey;
  return settings;
}

}  // namespace quillbay::lib
