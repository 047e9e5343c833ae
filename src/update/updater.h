#pragma once
// The update check and install that the page drives at start: `check` asks the
// endpoint and keeps the offer under a handle (`rid`); `download_and_install`
// streams the offered file, reports its progress, verifies its minisign
// signature with the build's public key and only then installs it.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "net/http_client.h"
#include "update/check.h"

namespace quillbay::update {

struct UpdaterSettings {
  std::string endpoint;  // with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;    // Base64 text of a minisign public-key file
  std::string current_version;
  std::filesystem::path executable;  // replaced by an update
};

// The progress of one download, for the page:
//   {"rid": 1, "event": "Started",  "data": {"contentLength": 1234 or null}}
//   {"rid": 1, "event": "Progress", "data": {"chunkLength": 512}}
//   {"rid": 1, "event": "Finished"}
using ProgressSink = std::function<void(nlohmann::json)>;

// The largest update accepted; a bigger answer is refused before it fills memory.
inline constexpr std::uint64_t max_update_bytes = 512ull << 20;

class Updater {
 public:
  explicit Updater(UpdaterSettings settings, net::HttpClient client = net::HttpClient());

  // Null when there is no update, else
  //   {"rid", "currentVersion", "version", "date" (text or null), "body"}.
  // Throws UpdateRefused.
  nlohmann::json check();

  // Downloads, verifies and installs the offer `rid`. Throws UpdateRefused;
  // nothing is changed on the disk then.
  void download_and_install(std::uint32_t rid, const ProgressSink& progress);

 private:
  UpdateOffer offer(std::uint32_t rid);
  std::string download(std::uint32_t rid, const UpdateOffer& offer,
                       const ProgressSink& progress) const;

  UpdaterSettings settings_;
  net::HttpClient client_;
  std::mutex mutex_;  // guards offers_ and next_rid_
  std::map<std::uint32_t, UpdateOffer> offers_;
  std::uint32_t next_rid_ = 1;
  std::mutex installing_;  // one install at a time
};

}  // namespace quillbay::update
