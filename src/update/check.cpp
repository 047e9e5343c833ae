/*
 * Builds the URL of an update check and turns the endpoint's status and body into an offer,
 * nothing, or an UpdateRefused. The caller sends the request between check_url and
 * read_check_answer. An offer leaves here only with a newer version, an allowed address and a
 * non-empty signature text; the signature itself is not verified at this point.
 */
#include "update/check.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "domain/text.h"

namespace quillbay::update {
namespace {

std::string required_text(const nlohmann::json& answer, const char* key) {
  const auto it = answer.find(key);
  // Absent, of another type and empty are refused alike, with the key named in the message.
  if (it == answer.end() || !it->is_string() || it->get<std::string>().empty()) {
    throw UpdateRefused(fmt::format("the update answer has no `{}`", key));
  }
  return it->get<std::string>();
}

std::optional<std::string> optional_text(const nlohmann::json& answer, const char* key) {
  const auto it = answer.find(key);
  // An explicit null counts as absent; a value of another type refuses the whole answer rather
  // than being dropped.
  if (it == answer.end() || it->is_null()) return std::nullopt;
  if (!it->is_string())
    throw UpdateRefused(fmt::format("the update answer's `{}` is not a text", key));
  return it->get<std::string>();
}

}  // namespace

std::string_view build_target() {
#if defined(__linux__)
  return "linux";
#else
#error "no update target for this platform"
#endif
}

std::string_view build_arch() {
#if defined(__x86_64__)
  return "x86_64";
#elif defined(__aarch64__)
  return "aarch64";
#elif defined(__i386__)
  return "i686";
#elif defined(__arm__)
  return "armv7";
#else
#error "no update arch for this processor"
#endif
}

std::string check_url(std::string_view endpoint, std::string_view target, std::string_view arch,
                      std::string_view current_version) {
  std::string url(endpoint);
  // Values are encoded as path segments so that they cannot add a separator of their own. For
  // 2.0.24 on 64-bit x86, "{{target}}/{{arch}}/{{current_version}}" becomes "linux/x86_64/2.0.24".
  domain::replace_all(url, "{{target}}", net::percent_encode_path_segment(target));
  domain::replace_all(url, "{{arch}}", net::percent_encode_path_segment(arch));
  domain::replace_all(url, "{{current_version}}",
                      net::percent_encode_path_segment(current_version));
  return url;
}

net::Url require_allowed_url(std::string_view url, std::string_view what) {
  try {
    net::Url parsed = net::Url::parse(url);
    // A URL that is not allowed and one that cannot be parsed both end at the throw below, with
    // the same text.
    if (net::is_https_or_loopback(parsed)) return parsed;
  } catch (const net::UrlError&) {
  }
  throw UpdateRefused(fmt::format("the {} is not an https address", what));
}

std::optional<UpdateOffer> read_check_answer(long status, std::string_view body,
                                             const Version& current) {
  if (status == 204) return std::nullopt;
  if (status != 200)
    throw UpdateRefused(fmt::format("the update check was answered with status {}", status));
  // With exceptions turned off, malformed JSON yields a discarded value, which is not an object
  // and so fails the next check.
  const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
  if (!answer.is_object()) throw UpdateRefused("the update answer is not a JSON object");

  UpdateOffer offer;
  offer.version = required_text(answer, "version");
  const auto offered = parse_version(offer.version);
  if (!offered) throw UpdateRefused("the offered version is not a version number");
  // An older or equal build is never installed: it could only be a downgrade.
  if (*offered <= current)
    throw UpdateRefused("the offered version " + offer.version + " is not newer");
  offer.date = optional_text(answer, "date");
  offer.notes = optional_text(answer, "notes").value_or("");
  offer.url = required_text(answer, "url");
  require_allowed_url(offer.url, "update's address");
  offer.signature = required_text(answer, "signature");
  return offer;
}

}  // namespace quillbay::update
