/*
 * Checks option objects against a list of known keys. option_args() extracts the nested object,
 * wraps it as Args and passes it through refuse_unknown_keys(), which also serves commands with
 * top-level options.
 */
#include "shell/plugins/options.h"

#include <algorithm>

namespace quillbay::shell {

void refuse_unknown_keys(const Args& args, std::initializer_list<std::string_view> known) {
  // Arguments that are not an object have no keys to compare, so they pass here.
  if (!args.json().is_object()) return;
  for (const auto& [key, value] : args.json().items()) {
    if (std::find(known.begin(), known.end(), key) == known.end()) {
      throw args.refusal(key, "the option is not supported");
    }
  }
}

Args option_args(const Args& args, std::string_view key,
                 std::initializer_list<std::string_view> known) {
  const auto object = args.optional<nlohmann::json>(key, [](const nlohmann::json& value) {
    if (!value.is_object()) {
      throw std::runtime_error("invalid type: " + std::string(value.type_name()) +
                               ", expected an object");
    }
    return value;
  });
  // The wrapper keeps the outer command.
  Args options(args.command(), object.value_or(nlohmann::json::object()));
  refuse_unknown_keys(options, known);
  return options;
}

}  // namespace quillbay::shell
