#pragma once
// Fake web services for the HTTP layer's tests: a cpp-httplib server on
// 127.0.0.1 with a free port, served until destroyed.
#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "fakes/served.h"

namespace quillbay::net::testing {

class TestServer {
  fakes::Served served_{"the test server"};  // first: `server` refers into it

 public:
  TestServer() : server(served_.server()) {
    server.set_keep_alive_timeout(1);
    port_ = served_.start("127.0.0.1", 0);
  }
  ~TestServer() {
    release_held();
    served_.stop();
  }
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }
  int port() const { return port_; }

  // Keeps a handler waiting until the server is torn down.
  void hold() {
    std::unique_lock lock(mutex_);
    released_changed_.wait(lock, [this] { return released_; });
  }

  httplib::Server& server;

 private:
  void release_held() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    released_changed_.notify_all();
  }

  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable released_changed_;
  bool released_ = false;
};

// A loopback port on which nothing listens: connecting to it is refused.
inline int refused_port() {
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = sock >= 0 &&
                     ::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  if (sock >= 0) ::close(sock);
  if (!bound) throw std::runtime_error("no loopback port could be bound");
  return ntohs(address.sin_port);
}

}  // namespace quillbay::net::testing
