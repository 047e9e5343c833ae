#pragma once
// The remote services: compiled-in defaults, each overridable by an
// environment variable so that tests and local runs point at fakes.
#include <optional>
#include <stdexcept>
#include <string>

namespace quillbay::lib {

struct Settings {
  std::string abaninja_idp_base;  // scheme and host, no trailing slash
  std::string abaninja_web_base;
  std::string abaninja_api_base;
  std::string swidoc_base;
  std::string swidoc_web_base;
  std::optional<std::string> analytics_endpoint;  // absent: analytics off
  std::string analytics_key;
  std::string update_endpoint;  // with {{target}}, {{arch}}, {{current_version}}
  std::string update_pubkey;    // Base64 text of a minisign public-key file
};

// A setting that is refused at start.
class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads the overrides from the environment; throws SettingsError naming the
// variable when one is not https:// (or http:// on a loopback host).
Settings load_settings();

}  // namespace quillbay::lib
