#pragma once
// A cpp-httplib server of a fake, serving from a thread of its own.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace quillbay::fakes {

class Served {
 public:
  // `name` is what the errors call the fake, such as "the fake Swidoc".
  explicit Served(std::string name);
  ~Served();  // stops
  Served(const Served&) = delete;
  Served& operator=(const Served&) = delete;

  // Where routes and options are set; kept across stop() and start().
  httplib::Server& server() { return *server_; }

  // Binds to `host` (port 0: any free port), serves until stop() and returns
  // the port. Throws std::logic_error when already serving and
  // std::runtime_error when it cannot bind.
  int start(const std::string& host, int port);
  // Stops serving and joins the thread; nothing when not serving.
  void stop();
  bool serving() const { return thread_.joinable(); }

 private:
  std::string name_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  std::atomic<bool> listen_ended_{false};
};

}  // namespace quillbay::fakes
