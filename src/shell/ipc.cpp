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

std::string json_text(Answer answer) {
  if (auto* text = std::get_if<JsonText>(&answer)) return std::move(text->text);
  // Text that is no UTF-8 reaches the page with each faulty sequence
  // replaced by U+FFFD.
  return std::get<Outgoing>(answer).dump(-1, ' ', false, Outgoing::error_handler_t::replace);
}

std::string reply_text(bool ok, Answer answer) {
  // Written around the answer's text rather than copying the value into an
  // envelope: a large history is never held twice.
  std::string text = json_text(std::move(answer));
  text.insert(0, ok ? R"({"ok":)" : R"({"err":)");
  text += '}';
  return text;
}

}  // namespace quillbay::shell
