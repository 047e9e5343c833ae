#pragma once
// A stand-in for the update endpoint on 127.0.0.1 that offers one build,
// signed with a test key pair that the minisign tool makes in a temporary
// folder (never a key of the repository). Fault controls make it answer as a
// broken or hostile endpoint would.
#include <httplib.h>

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "fakes/served.h"
#include "support/temp_dir.h"

namespace quillbay::fakes {

// A minisign key pair made by the tool, with its folder removed at the end.
class MinisignKey {
 public:
  MinisignKey();
  MinisignKey(const MinisignKey&) = delete;
  MinisignKey& operator=(const MinisignKey&) = delete;

  // The public-key file's text (comment line and key line).
  const std::string& public_key_file() const { return public_key_file_; }
  // Its Base64 text, the form of the build setting.
  std::string public_key_setting() const;

  // The signature file's text for `data`: pre-hashed ("ED") unless `legacy`
  // ("Ed"), with `trusted_comment`.
  std::string sign(const std::string& data, const std::string& trusted_comment,
                   bool legacy = false) const;

 private:
  quillbay::testing::TempDir folder_;
  std::string public_key_file_;
  mutable std::mutex signing_;  // one signature file at a time
};

std::string to_base64(const std::string& bytes);

enum class UpdateFault {
  None,
  NoUpdate,      // 204
  NotJson,       // 200 with an HTML page
  NoSignature,   // the offer lacks "signature"
  NoUrl,         // the offer lacks "url"
  LowerVersion,  // offers 2.0.22
  EqualVersion,  // offers 2.0.23
  PlainHttpUrl,  // the file on http:// at a host that is not loopback
  OtherKey,      // signed with a second key pair
  BadSignature,  // a signature of other data by the right key
  CutShort,      // the transfer breaks off halfway
  Tampered,      // one byte of the served file differs from the signed one
};

class FakeUpdateServer {
 public:
  // Offers `build` as `version`, signed pre-hashed unless `legacy`.
  explicit FakeUpdateServer(std::string build, std::string version = "2.0.24", bool legacy = false);
  FakeUpdateServer(const FakeUpdateServer&) = delete;
  FakeUpdateServer& operator=(const FakeUpdateServer&) = delete;
  ~FakeUpdateServer();

  int port() const { return port_; }
  // The endpoint setting: ".../check?target={{target}}&arch={{arch}}&version={{current_version}}".
  std::string endpoint() const;
  // The public key that verifies the offered build, as the build setting.
  std::string pubkey() const { return key_.public_key_setting(); }
  const std::string& build() const { return build_; }
  const std::string& version() const { return version_; }

  void set_fault(UpdateFault fault) { fault_ = fault; }
  // The query texts of the checks received, as sent.
  std::vector<std::string> check_queries() const;
  std::size_t downloads() const { return downloads_; }

 private:
  void answer_check(const httplib::Request& request, httplib::Response& response);
  void answer_download(httplib::Response& response);

  MinisignKey key_;
  std::string build_;
  std::string version_;
  std::string signature_;
  std::atomic<UpdateFault> fault_{UpdateFault::None};
  std::atomic<std::size_t> downloads_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> check_queries_;
  Served served_{"the fake update endpoint"};
  int port_ = 0;
};

}  // namespace quillbay::fakes
