#pragma once
// An opener without a desktop, for the loopback test host: every request is
// recorded as one JSON object instead of reaching an application.
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/opener/opener.h"

namespace quillbay::platform::opener {

class RecordingOpener : public Opener {
 public:
  using Record = std::function<void(const nlohmann::json&)>;
  explicit RecordingOpener(Record record) : record_(std::move(record)) {}

  // {"call":"open_url","url":...}
  void open_url(const std::string& url) override;
  // {"call":"open_file","path":...}
  void open_file(const std::filesystem::path& file) override;
  // {"call":"reveal","paths":[...]}
  void reveal(const std::vector<std::filesystem::path>& items) override;

 private:
  Record record_;
};

}  // namespace quillbay::platform::opener
