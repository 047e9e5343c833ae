#pragma once
// The page's side of an application on the loopback host: the page loaded
// with the start-up token, and commands sent with the cookie that it bought.
// One test thread uses a session; a page that does not load throws.
#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/process.h"

namespace quillbay::testing {

// The address of the host's "listening …" line, once it is printed.
std::optional<LoopbackAddress> wait_listening(ChildProcess& host, std::chrono::milliseconds limit);

// The environment of an application whose home, configuration, data and
// runtime folders all lie in `home`, and which reaches no session bus (so no
// credential store: a Swidoc sign-in holds for its run only).
std::map<std::string, std::string> private_home(const std::filesystem::path& home);

class PageSession {
 public:
  explicit PageSession(const LoopbackAddress& address,
                       std::chrono::seconds read_timeout = std::chrono::seconds(60));

  // The reply's text as the page receives it; {"transport":"failed"} when
  // none came.
  std::string call_text(const std::string& cmd,
                        const nlohmann::json& args = nlohmann::json::object());
  nlohmann::json call(const std::string& cmd,
                      const nlohmann::json& args = nlohmann::json::object());

  const std::string& cookie() const { return cookie_; }

 private:
  httplib::Client client_;
  std::string cookie_;
};

}  // namespace quillbay::testing
