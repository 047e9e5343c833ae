/*
 * Turns the body of a token answer into a TokenResponse or throws. The helpers look up a member,
 * check its type and convert it, with errors that name the key and not the value.
 */
#include "oauth/token_response.h"

#include <nlohmann/json.hpp>

#include "domain/json_codec.h"
#include "domain/types.h"

namespace quillbay::oauth {
namespace {

using nlohmann::json;

// The reference points into the given object and is valid only as long as that lives.
const json& member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw domain::DecodeError(std::string("missing field `") + key + "`");
  return *it;
}

[[noreturn]] void wrong_type(const char* key, const char* expected) {
  throw domain::DecodeError(std::string("invalid type of field `") + key + "`, expected " +
                            expected);
}

std::string text_member(const json& object, const char* key) {
  const json& value = member(object, key);
  if (!value.is_string()) wrong_type(key, "a string");
  return value.get<std::string>();
}

// For example 3600 passes, while -1, 3600.0 and the string "3600" are refused.
std::uint64_t u64_member(const json& object, const char* key) {
  const json& value = member(object, key);
  // A negative, fractional or too large number is none of ours: the parser
  // keeps u64 only for non-negative integers that fit.
  if (!value.is_number_unsigned()) wrong_type(key, "u64");
  return value.get<std::uint64_t>();
}

}  // namespace

TokenResponse parse_token_response(std::string_view body) {
  const json object = domain::parse_json_strict(body);
  // Without this test, find on an array or a number would report a missing field instead of the
  // wrong type.
  if (!object.is_object()) throw domain::DecodeError("invalid type: expected struct TokenResponse");
  TokenResponse response;
  response.access_token = text_member(object, "access_token");
  // Zero is accepted; the next get_access_token then refreshes at once.
  response.expires_in = u64_member(object, "expires_in");
  response.refresh_token = text_member(object, "refresh_token");
  return response;
}

}  // namespace quillbay::oauth
