#include "fakes/served.h"

#include <httplib.h>

#include <chrono>
#include <stdexcept>

namespace quillbay::fakes {

Served::Served(std::string name)
    : name_(std::move(name)), server_(std::make_unique<httplib::Server>()) {
  // An answer's head and body are written apart: without this the body
  // would wait for the client's delayed acknowledgement (some 40 ms) on every
  // reused connection, which no real service does.
  server_->set_tcp_nodelay(true);
}

Served::~Served() { stop(); }

int Served::start(const std::string& host, int port) {
  if (serving()) throw std::logic_error(name_ + " is already running");
  const int bound =
      port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
  if (bound <= 0) throw std::runtime_error(name_ + " cannot listen");
  listen_ended_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listen_ended_ = true;
  });
  // A stop() before the accept loop runs would not reach it, and the loop
  // would never end.
  while (!server_->is_running() && !listen_ended_) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return bound;
}

void Served::stop() {
  if (!thread_.joinable()) return;
  server_->stop();
  thread_.join();
}

}  // namespace quillbay::fakes
