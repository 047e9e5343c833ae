#include "shell/ipc.h"

#include "domain/json_codec.h"
#include "shell/args.h"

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

const nlohmann::json* Args::find(std::string_view key) const {
  if (!object_.is_object()) return nullptr;
  const auto it = object_.find(key);
  return it == object_.end() ? nullptr : &*it;
}

Refusal Args::refusal(std::string_view key, std::string_view error) const {
  return Refusal("invalid args `" + std::string(key) + "` for command `" + command_ +
                 "`: " + std::string(error));
}

// The page's arguments are described by their JSON type's name.
[[noreturn]] void Args::refuse_scalar(const nlohmann::json& value, domain::ScalarFault fault,
                                      std::string_view expected) {
  if (fault == domain::ScalarFault::kRange) {
    throw std::runtime_error("invalid value: integer `" + value.dump() + "`, expected " +
                             std::string(expected));
  }
  throw std::runtime_error("invalid type: " + std::string(value.type_name()) + ", expected " +
                           std::string(expected));
}

std::string Args::as_text(const nlohmann::json& value) {
  return domain::read_scalar_with<std::string>(
      value, [&](domain::ScalarFault fault) { refuse_scalar(value, fault, "a string"); });
}

std::uint32_t Args::as_u32(const nlohmann::json& value) {
  return domain::read_scalar_with<std::uint32_t>(
      value, [&](domain::ScalarFault fault) { refuse_scalar(value, fault, "u32"); });
}

bool Args::as_bool(const nlohmann::json& value) {
  return domain::read_scalar_with<bool>(
      value, [&](domain::ScalarFault fault) { refuse_scalar(value, fault, "a boolean"); });
}

}  // namespace quillbay::shell
