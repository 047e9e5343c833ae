#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRE][+BUILD]) and their precedence:
// an offered update must be newer than the running program.
#include <compare>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillbay::update {

struct Version {
  unsigned long long major = 0, minor = 0, patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers; empty: a release

  // Precedence: build metadata is ignored, a pre-release ranks below its release.
  std::strong_ordering operator<=>(const Version& other) const;
  bool operator==(const Version& other) const { return (*this <=> other) == 0; }
};

// Nothing when the text is not a semantic version.
std::optional<Version> parse_version(std::string_view text);

}  // namespace quillbay::update
