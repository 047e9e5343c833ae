#pragma once
// The update check: the endpoint's URL for this build, and the endpoint's
// answer.
//
// The endpoint is asked with GET and answers
//   204 No Content                    no update for this target, arch and version;
//   200 with a JSON object            an update:
//     {"version":   "2.0.24",                 semantic version, newer than the running one
//      "date":      "2026-05-04T10:00:00Z",   optional, RFC 3339 text
//      "notes":     "…",                      optional, the release notes
//      "url":       "https://…/quillbay",     the new executable (https, or http on loopback)
//      "signature": "…"}                      Base64 of the minisign signature file of it
// Every other answer is a failed check.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "net/url.h"
#include "update/version.h"

namespace quillbay::update {

// A check, download or install that did not go through; the text tells the
// page why and never holds a URL, a path or a body.
class UpdateRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The platform and processor this program was built for: "linux", "x86_64".
std::string_view build_target();
std::string_view build_arch();

// The endpoint with {{target}}, {{arch}} and {{current_version}} filled in.
std::string check_url(std::string_view endpoint, std::string_view target, std::string_view arch,
                      std::string_view current_version);

// https, or http on a loopback host; `what` names the URL in the refusal.
net::Url require_allowed_url(std::string_view url, std::string_view what);

struct UpdateOffer {
  std::string version;
  std::optional<std::string> date;
  std::string notes;
  std::string url;
  std::string signature;
};

// Nothing for 204; the offer for 200. Throws UpdateRefused for any other
// answer, an unreadable one, or a version not newer than `current`.
std::optional<UpdateOffer> read_check_answer(long status, std::string_view body,
                                             const Version& current);

}  // namespace quillbay::update
