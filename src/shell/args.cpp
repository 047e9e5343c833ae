/*
 * Decodes a call's arguments by key and words the errors for those that do not fit. The scalar
 * readers throw a plain runtime_error that knows the value alone; decode_with in the header
 * catches it and passes its text through refusal, which adds the key and the command.
 */
#include "shell/args.h"

#include <stdexcept>

namespace quillbay::shell {

const nlohmann::json* Args::find(std::string_view key) const {
  // Arguments that are no object, null or an array say, count as having no keys: required then
  // refuses the call and optional gives nothing.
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
  // A range fault quotes the number, as in "invalid value: integer `4294967296`, expected u32";
  // the other faults name just the JSON type.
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
