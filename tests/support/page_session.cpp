/*
 * Plays the browser page against a host process: it waits for the printed address, loads the page
 * with the token, and posts JSON commands with the cookie from that reply. The page load in the
 * constructor must come first, because the commands depend on its cookie.
 */
#include "support/page_session.h"

#include <stdexcept>

namespace quillbay::testing {

std::optional<LoopbackAddress> wait_listening(ChildProcess& host, std::chrono::milliseconds limit) {
  // When no line came within the limit, an empty text is parsed in its place.
  return parse_listening_line(host.wait_for_line("listening ", limit).value_or(""));
}

std::map<std::string, std::string> private_home(const std::filesystem::path& home) {
  return {
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_RUNTIME_DIR", (home / "run").string()},
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (home / "no-bus").string()},
  };
}

PageSession::PageSession(const LoopbackAddress& address, std::chrono::seconds read_timeout)
    : client_("127.0.0.1", address.port) {
  client_.set_read_timeout(read_timeout);
  const auto page = client_.Get(("/?token=" + address.token).c_str());
  if (!page) throw std::runtime_error("the host's page did not load");
  const std::string cookie = page->get_header_value("Set-Cookie");
  // Attributes are cut off: "a=b; Path=/" is kept as "a=b".
  cookie_ = cookie.substr(0, cookie.find(';'));
}

std::string PageSession::call_text(const std::string& cmd, const nlohmann::json& args) {
  const auto answer =
      client_.Post("/ipc", {{"Cookie", cookie_}},
                   nlohmann::json{{"cmd", cmd}, {"args", args}}.dump(), "application/json");
  return answer ? answer->body : R"({"transport":"failed"})";
}

nlohmann::json PageSession::call(const std::string& cmd, const nlohmann::json& args) {
  return nlohmann::json::parse(call_text(cmd, args));
}

}  // namespace quillbay::testing
