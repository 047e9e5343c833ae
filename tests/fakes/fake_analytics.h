#pragma once
// A stand-in for the analytics capture endpoint on 127.0.0.1: records every
// event posted to it, and can hold requests unanswered or refuse connections.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/served.h"

namespace quillbay::fakes {

class FakeAnalytics {
 public:
  struct Capture {
    std::string method;
    std::string path;
    std::string content_type;
    std::string body;
  };

  FakeAnalytics();  // serves at once, on a free port
  FakeAnalytics(const FakeAnalytics&) = delete;
  FakeAnalytics& operator=(const FakeAnalytics&) = delete;
  ~FakeAnalytics();

  int port() const { return port_; }
  // The capture endpoint, "http://127.0.0.1:PORT/i/v0/e/".
  std::string endpoint() const;

  std::vector<Capture> captures() const;
  // The posted bodies, read with their key order.
  std::vector<nlohmann::ordered_json> records() const;
  // The records of one event name.
  std::vector<nlohmann::ordered_json> records_of(const std::string& event) const;
  // Waits until `count` requests have arrived or `limit` has passed; returns
  // the number that arrived.
  std::size_t wait_for(std::size_t count, std::chrono::milliseconds limit) const;

  // Holds every request unanswered (it is recorded on arrival) until release().
  void hang();
  void release();
  // Requests arrived and held right now.
  std::size_t held() const;
  // Stops serving and keeps the port bound without listening: connections
  // are refused from now on.
  void refuse();

 private:
  void stop_serving();

  Served served_{"the fake analytics endpoint"};
  int port_ = 0;
  int refusing_fd_ = -1;
  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  std::vector<Capture> captures_;
  bool hanging_ = false;
  std::size_t held_ = 0;
};

}  // namespace quillbay::fakes
