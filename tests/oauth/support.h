#pragma once
// What the OAuth and sign-in tests share: a monotonic clock that moves only
// when told, the log of one test in a folder of its own, and catching the
// AppError of a call.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "domain/app_error.h"
#include "log/log.h"
#include "oauth/oauth_client.h"
#include "support/app_error_of.h"
#include "support/shell_harness.h"

namespace quillbay::testing {

class ManualClock {
 public:
  oauth::MonotonicClock clock() const {
    return [start = start_, offset = offset_, readings = readings_] {
      readings->fetch_add(1);
      return start + std::chrono::nanoseconds(offset->load());
    };
  }
  void advance(std::chrono::nanoseconds by) { offset_->fetch_add(by.count()); }
  void set(std::chrono::nanoseconds since_start) { offset_->store(since_start.count()); }
  // How often a clock() has been read.
  std::size_t readings() const { return readings_->load(); }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::shared_ptr<std::atomic<std::int64_t>> offset_ =
      std::make_shared<std::atomic<std::int64_t>>(0);
  std::shared_ptr<std::atomic<std::size_t>> readings_ =
      std::make_shared<std::atomic<std::size_t>>(0);
};

// Installs the log into a temporary folder for as long as it lives.
class LogCapture {
 public:
  LogCapture() { log::init(dir_.path()); }
  ~LogCapture() { log::shutdown(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string text() const {
    std::ifstream file(dir_.path() / log::file_name);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }
  bool contains(const std::string& part) const { return text().find(part) != std::string::npos; }

 private:
  TempDir dir_;
};

}  // namespace quillbay::testing
