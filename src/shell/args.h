#pragma once
// Decodes a command's arguments by key; a missing key or a value of the
// wrong type refuses the call with a text naming the key, the command and
// the decoding error, before the handler's body runs.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "domain/json_codec.h"
#include "shell/ipc.h"

namespace quillbay::shell {

class Args {
 public:
  Args(std::string command, nlohmann::json object)
      : command_(std::move(command)), object_(std::move(object)) {}

  const std::string& command() const { return command_; }
  const nlohmann::json& json() const { return object_; }

  // Decodes `key` with `decode(const nlohmann::json&) -> T`, which throws
  // on a bad value; the error text goes into the refusal.
  template <class T, class Decode>
  T required(std::string_view key, Decode&& decode) const {
    const nlohmann::json* value = find(key);
    if (!value) throw refusal(key, "missing field `" + std::string(key) + "`");
    return decode_with(key, *value, decode);
  }

  // A missing key and null give nothing.
  template <class T, class Decode>
  std::optional<T> optional(std::string_view key, Decode&& decode) const {
    const nlohmann::json* value = find(key);
    if (!value || value->is_null()) return std::nullopt;
    return decode_with(key, *value, decode);
  }

  std::string text(std::string_view key) const { return required<std::string>(key, as_text); }
  std::optional<std::string> optional_text(std::string_view key) const {
    return optional<std::string>(key, as_text);
  }
  std::uint32_t u32(std::string_view key) const { return required<std::uint32_t>(key, as_u32); }

  static std::string as_text(const nlohmann::json& value);
  static std::uint32_t as_u32(const nlohmann::json& value);
  static bool as_bool(const nlohmann::json& value);

  Refusal refusal(std::string_view key, std::string_view error) const;

 private:
  const nlohmann::json* find(std::string_view key) const;
  [[noreturn]] static void refuse_scalar(const nlohmann::json& value, domain::ScalarFault fault,
                                         std::string_view expected);

  template <class Decode>
  auto decode_with(std::string_view key, const nlohmann::json& value, Decode& decode) const {
    try {
      return decode(value);
    } catch (const Refusal&) {
      throw;
    } catch (const std::exception& error) {
      throw refusal(key, error.what());
    }
  }

  std::string command_;
  nlohmann::json object_;
};

}  // namespace quillbay::shell
