#include "shell/ipc.h"

#include "domain/json_codec.h"

namespace quillbay::shell {

Invocation parse_invocation(std::string_view text, Reply reply) {
  nlohmann::json envelope;
  try {
    envelope = domain::parse_json_strict(text, max_call_depth);
  } catch (const std::exception& error) {
    throw Refusal(std::string("the call could not be read: ") + error.what());
  }
  const auto cmd = envelope.is_object() ? envelope.find("cmd") : envelope.end();
  if (cmd == envelope.end() || !cmd->is_string()) throw Refusal("the call names no command");
  Invocation invocation{cmd->get<std::string>(), nlohmann::json::object(), std::move(reply)};
  const auto args = envelope.find("args");
  if (args != envelope.end() && !args->is_null()) {
    if (!args->is_object()) {
      throw Refusal("the arguments of command " + invocation.cmd + " are not an object");
    }
    invocation.args = std::move(*args);
  }
  return invocation;
}

std::string reply_text(bool ok, const Outgoing& value) {
  // Written around the value's text rather than copying the value into an
  // envelope: a large history is never held twice.
  return (ok ? R"({"ok":)" : R"({"err":)") +
         value.dump(-1, ' ', false, Outgoing::error_handler_t::replace) + "}";
}

}  // namespace quillbay::shell
