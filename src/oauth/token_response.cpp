/*
 * Turns the body of a token answer into a TokenResponse, or throws a DecodeError at the first
 * thing that does not fit. The body is parsed into one local JSON object, from which each field is
 * looked up by key and read as its scalar type. The messages built here name keys and expected
 * types, never a value.
 */
#include "oauth/token_response.h"

#include <nlohmann/json.hpp>

#include "domain/json_codec.h"
#include "domain/types.h"

namespace quillbay::oauth {
namespace {

using nlohmann::json;

const json& member(const json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) throw domain::DecodeError(std::string("missing field `") + key + "`");
  return *it;
}

[[noreturn]] void wrong_type(const char* key, const char* expected) {
  throw domain::DecodeError(std::string("invalid type of field `") + key + "`, expected " +
                            expected);
}

// A value of another type, and a negative, fractional or too large number,
// are all of the wrong type here.
std::string text_member(const json& object, const char* key) {
  return domain::read_scalar_with<std::string>(
      member(object, key), [&](domain::ScalarFault) { wrong_type(key, "a string"); });
}

std::uint64_t u64_member(const json& object, const char* key) {
  return domain::read_scalar_with<std::uint64_t>(
      member(object, key), [&](domain::ScalarFault) { wrong_type(key, "u64"); });
}

}  // namespace

TokenResponse parse_token_response(std::string_view body) {
  const json object = domain::parse_json_strict(body);
  // On an array or number, find returns end, so without this check a body of [] would be reported
  // as a missing access_token.
  if (!object.is_object()) throw domain::DecodeError("invalid type: expected struct TokenResponse");
  TokenResponse response;
  response.access_token = text_member(object, "access_token");
  response.expires_in = u64_member(object, "expires_in");
  response.refresh_token = text_member(object, "refresh_token");
  return response;
}

}  // namespace quillbay::oauth
