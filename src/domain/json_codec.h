#pragma once
// JSON forms of the shared types. Reading is strict and its messages are what
// a refused command reports; writing puts enumerations as numbers and dates
// as "%Y-%m-%d" text.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>

#include "domain/types.h"

namespace quillbay::domain {

// Parses JSON text and refuses a key given twice in any object, at any depth,
// with "duplicate field `key`" (the plain parser keeps the last one silently).
// Syntax errors are refused too, and so is a NUL byte anywhere (the plain
// parser takes one for the end of the text and ignores what follows). With
// `max_depth`, arrays and objects nested deeper than that are refused while
// reading, before the value is built. Throws DecodeError.
nlohmann::json parse_json_strict(std::string_view text, std::optional<int> max_depth = {});

// What a value is, for "invalid type" messages: null, boolean `true`,
// integer `5`, floating point `1.5`, string (its content left out: it comes
// from outside and the message may be logged), sequence or map.
std::string describe_json_value(const nlohmann::json& value);
// Throws DecodeError "invalid type: <what the value is>, expected <expected>".
[[noreturn]] void throw_invalid_type(const nlohmann::json& value, std::string_view expected);

// Why a JSON value is not the scalar asked for: another JSON type, or a
// number outside the type's range.
enum class ScalarFault { kNone, kType, kRange };

// Whether `value` is a T: std::string, bool, or an unsigned integer type
// (a non-negative JSON integer of at most T's maximum; fractions, negatives
// and numbers too large are refused, never rounded or wrapped).
template <class T>
ScalarFault scalar_fault(const nlohmann::json& value) {
  if constexpr (std::is_same_v<T, std::string>) {
    return value.is_string() ? ScalarFault::kNone : ScalarFault::kType;
  } else if constexpr (std::is_same_v<T, bool>) {
    return value.is_boolean() ? ScalarFault::kNone : ScalarFault::kType;
  } else {
    static_assert(std::is_unsigned_v<T>, "a scalar is text, a boolean or an unsigned integer");
    if (!value.is_number_integer()) return ScalarFault::kType;
    constexpr std::uint64_t max = std::numeric_limits<T>::max();
    const bool fits = value.is_number_unsigned()
                          ? value.get<std::uint64_t>() <= max
                          : value.get<std::int64_t>() >= 0 &&
                                static_cast<std::uint64_t>(value.get<std::int64_t>()) <= max;
    return fits ? ScalarFault::kNone : ScalarFault::kRange;
  }
}

// The value as a T; otherwise `refuse(fault)`, which must throw, so that
// each caller words its own refusal.
template <class T, class Refuse>
T read_scalar_with(const nlohmann::json& value, Refuse&& refuse) {
  const ScalarFault fault = scalar_fault<T>(value);
  if (fault != ScalarFault::kNone) {
    refuse(fault);
    throw DecodeError("refused scalar");  // a `refuse` that returns still refuses
  }
  return value.get<T>();
}

// The value as a T; otherwise DecodeError "invalid type: <what the value is>,
// expected <expected>" or "invalid value: <what the value is>, expected
// <expected>" for a number out of range.
template <class T>
T read_scalar(const nlohmann::json& value, std::string_view expected) {
  return read_scalar_with<T>(value, [&](ScalarFault fault) {
    if (fault == ScalarFault::kType) throw_invalid_type(value, expected);
    throw DecodeError("invalid value: " + describe_json_value(value) + ", expected " +
                      std::string(expected));
  });
}

// An enumeration from a non-negative JSON integer of at most 255 that is one
// of the accepted values; otherwise DecodeError, for example
// "invalid value: 7, expected one of: 0, 5, 10, 20, 255".
template <class E>
E enum_from_json(const nlohmann::json& value);

// The members of a record in its JSON object form (by key, matched exactly;
// unknown keys ignored) or its array form (by position, in declaration order).
// `keys` lists the record's keys in declaration order: a key's place in it is
// its position in the array form. Holds on to `value` and `keys`, which must
// outlive it.
class JsonRecord {
 public:
  // Throws DecodeError "invalid type: …, expected struct <name>" unless
  // `value` is an object or an array.
  JsonRecord(const nlohmann::json& value, std::string name, std::span<const char* const> keys);

  // The member, or nullptr when it is missing. A key not in `keys` is a
  // fault of the caller: std::logic_error.
  const nlohmann::json* find(const char* key) const;
  // The member; a missing one throws.
  const nlohmann::json& required(const char* key) const;
  // nullptr when missing from the object or null; a member missing from the
  // array throws, as the array gives every member.
  const nlohmann::json* optional(const char* key) const;
  // Throws DecodeError "missing field `key`" for the object form, and
  // "invalid length <size>, expected struct <name> with <count> elements"
  // for the array form.
  [[noreturn]] void throw_missing(const char* key) const;
  // Throws DecodeError "invalid length <size>, expected fewer elements in
  // array" when the array form has more elements than the record members.
  void refuse_extra_elements() const;

 private:
  const nlohmann::json& value_;
  std::string name_;
  std::span<const char* const> keys_;
};

// A record from a JSON object (keys matched exactly, unknown keys ignored,
// missing or null optional fields absent) or from an array of the field
// values in declaration order. Throws DecodeError.
Document document_from_json(const nlohmann::json& value);
DownloadConfig download_config_from_json(const nlohmann::json& value);

// For value.get<Document>() and value.get<DownloadConfig>().
void from_json(const nlohmann::json& value, Document& document);
void from_json(const nlohmann::json& value, DownloadConfig& config);

// Object form, camelCase keys in declaration order; absent fields are null.
void to_json(nlohmann::ordered_json& out, const Document& document);
void to_json(nlohmann::ordered_json& out, const DownloadConfig& config);
// {total, pending, running, failed, done, warnings, errors}, in that order.
void to_json(nlohmann::ordered_json& out, const DownloadCounts& counts);

}  // namespace quillbay::domain
