/*
 * Records each POST under the mutex, wakes waiters, then answers with a fixed JSON status or parks
 * the handler until release(). The read methods work on copies taken under the same mutex, so
 * tests can call them while the server runs. One condition variable serves both the tests awaiting
 * arrivals and the parked handlers.
 */
#include "fakes/fake_analytics.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace quillbay::fakes {

FakeAnalytics::FakeAnalytics() {
  httplib::Server& server = served_.server();
  // Answers at once, and lets go of an idle connection soon so that stopping is quick.
  server.set_tcp_nodelay(true);
  server.set_keep_alive_timeout(1);
  server.Post("/i/v0/e/", [this](const httplib::Request& request, httplib::Response& response) {
    std::unique_lock lock(mutex_);
    captures_.push_back(
        {request.method, request.path, request.get_header_value("Content-Type"), request.body});
    changed_.notify_all();
    if (hanging_) {
      ++held_;
      // Waiting gives up the mutex, so further requests can still be recorded and release() can
      // get in. New arrivals notify too, hence the predicate.
      changed_.wait(lock, [&] { return !hanging_; });
      --held_;
    }
    response.set_content(R"({"status":1})", "application/json");
  });
  port_ = served_.start("127.0.0.1", 0);
}

FakeAnalytics::~FakeAnalytics() {
  stop_serving();
  if (refusing_fd_ >= 0) ::close(refusing_fd_);
}

std::string FakeAnalytics::endpoint() const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/i/v0/e/";
}

std::vector<FakeAnalytics::Capture> FakeAnalytics::captures() const {
  std::lock_guard lock(mutex_);
  return captures_;
}

std::vector<nlohmann::ordered_json> FakeAnalytics::records() const {
  std::vector<nlohmann::ordered_json> records;
  for (const auto& capture : captures()) {
    // With exceptions off, a body that is not JSON becomes a discarded value, so the indexes still
    // match captures().
    records.push_back(nlohmann::ordered_json::parse(capture.body, nullptr, false));
  }
  return records;
}

std::vector<nlohmann::ordered_json> FakeAnalytics::records_of(const std::string& event) const {
  std::vector<nlohmann::ordered_json> found;
  for (auto& record : records()) {
    // value() throws on anything but an object, so discarded and non-object bodies are skipped
    // first.
    if (record.is_object() && record.value("event", "") == event)
      found.push_back(std::move(record));
  }
  return found;
}

std::size_t FakeAnalytics::wait_for(std::size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, limit, [&] { return captures_.size() >= count; });
  return captures_.size();
}

void FakeAnalytics::hang() {
  std::lock_guard lock(mutex_);
  hanging_ = true;
}

void FakeAnalytics::release() {
  std::lock_guard lock(mutex_);
  hanging_ = false;
  changed_.notify_all();
}

std::size_t FakeAnalytics::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void FakeAnalytics::refuse() {
  stop_serving();
  // A bound socket that does not listen answers every connection with a reset.
  refusing_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // Without SO_REUSEADDR, connections the server has just closed could still block the bind to the
  // same port.
  const int on = 1;
  ::setsockopt(refusing_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port_));
  if (::bind(refusing_fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    throw std::runtime_error("the fake analytics endpoint cannot keep its port");
  }
}

void FakeAnalytics::stop_serving() {
  // A handler parked by hang() ends only through release(), so this comes before stopping the
  // server.
  release();
  served_.stop();
}

}  // namespace quillbay::fakes
