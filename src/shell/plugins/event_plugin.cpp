/*
 * Checks the arguments of the two listener commands and acknowledges them; no listener is stored,
 * so the id counter is the only state.
 */
#include "shell/plugins/event_plugin.h"

#include <algorithm>
#include <cctype>

namespace quillbay::shell {
namespace {

std::string event_name(const nlohmann::json& value) {
  std::string name = Args::as_text(value);
  // The byte is taken as unsigned because std::isalnum is undefined for negative values other than
  // EOF.
  const bool valid = !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '/' || c == ':' || c == '_';
  });
  if (!valid) {
    throw std::runtime_error("an event name is made of letters, digits, `-`, `/`, `:` and `_`");
  }
  return name;
}

}  // namespace

std::optional<Answer> EventPlugin::call(App&, const std::string& command, const Args& args) {
  if (command == "listen") {
    args.required<std::string>("event", event_name);
    // The first id is 1; the atomic increment keeps concurrent calls from sharing one.
    return ++last_id_;
  }
  if (command == "unlisten") {
    args.required<std::string>("event", event_name);
    args.u32("eventId");
    return nullptr;
  }
  return std::nullopt;
}

}  // namespace quillbay::shell
