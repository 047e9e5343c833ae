#pragma once
// The loopback host's HTTP server, which reads each request's line and
// headers under one short deadline: a connection that sends part of a
// request and stalls, or trickles it, gives its server thread back then, so
// that a few such connections cannot hold every thread from the page's calls.
// The deadline runs from when the connection begins to wait for a request
// (also between the requests of a kept-alive connection); the body and the
// answer keep the server's own time-outs. Server threads only.
#include <httplib.h>

#include <chrono>

namespace quillbay::shell {

class HeaderDeadlineServer : public httplib::Server {
 public:
  explicit HeaderDeadlineServer(std::chrono::milliseconds deadline) : deadline_(deadline) {}

  // Called from the pre-routing handler, on the thread that serves the
  // request: its headers are read, and the deadline is over for it.
  static void headers_read();

 private:
  bool process_and_close_socket(socket_t sock) override;

  std::chrono::milliseconds deadline_;
};

}  // namespace quillbay::shell
