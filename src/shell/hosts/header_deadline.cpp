/*
 * Serves one accepted socket from its first request to its close, through a buffered stream whose
 * read waits shrink as a deadline nears. process_and_close_socket sets that deadline anew before
 * each request and publishes the stream in a thread-local pointer. While process_request runs,
 * headers_read finds the stream there, so it must be called on the same thread, and lifts the
 * deadline. Later reads of that request wait up to the plain read time-out.
 */
#include "shell/hosts/header_deadline.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace quillbay::shell {
namespace {

using Clock = std::chrono::steady_clock;

// Joins the two parts and drops what is below a millisecond: 5 s and 250900 µs give 5250 ms.
std::chrono::milliseconds timeout_of(time_t seconds, time_t microseconds) {
  return std::chrono::seconds(seconds) + std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::microseconds(microseconds));
}

// One accepted connection, read through a small buffer (the request line and
// headers are read a byte at a time).
class ConnectionStream : public httplib::Stream {
 public:
  ConnectionStream(int sock, std::chrono::milliseconds read_timeout,
                   std::chrono::milliseconds write_timeout)
      : sock_(sock), read_timeout_(read_timeout), write_timeout_(write_timeout) {}

  void await_request(Clock::time_point deadline) { header_deadline_ = deadline; }
  void request_read() { header_deadline_.reset(); }

  // Buffered bytes count without a poll: the next request may already be here in full while the
  // socket stays silent.
  bool is_readable() const override { return begin_ < end_ || ready(POLLIN, read_wait()); }
  bool is_writable() const override { return ready(POLLOUT, write_timeout_); }

  ssize_t read(char* ptr, size_t size) override {
    if (begin_ == end_) {
      if (!ready(POLLIN, read_wait())) return -1;
      ssize_t n;
      do {
        n = recv(sock_, buffer_, sizeof buffer_, 0);
      } while (n < 0 && errno == EINTR);
      // 0 is the peer's end of stream, negative an error; the buffer stays empty either way.
      if (n <= 0) return n;
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
    }
    const std::size_t count = std::min(size, end_ - begin_);
    std::memcpy(ptr, buffer_ + begin_, count);
    begin_ += count;
    return static_cast<ssize_t>(count);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!is_writable()) return -1;
    ssize_t n;
    do {
      // Without MSG_NOSIGNAL, writing to a connection the peer has closed would raise SIGPIPE,
      // which by default ends the process.
      n = send(sock_, ptr, size, MSG_NOSIGNAL);
    } while (n < 0 && errno == EINTR);
    return n;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address_of(getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address_of(getsockname, ip, port);
  }
  socket_t socket() const override { return sock_; }

 private:
  // How long the next read may wait: never past the deadline of the headers.
  std::chrono::milliseconds read_wait() const {
    if (!header_deadline_) return read_timeout_;
    // Rounded up, so that 0.4 ms left waits 1 ms rather than not at all.
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*header_deadline_ - Clock::now());
    // A passed deadline must become 0, since poll takes a negative time-out as no limit. With 1500
    // ms left and a 5000 ms time-out, the wait is 1500 ms.
    return std::clamp(left, std::chrono::milliseconds(0), read_timeout_);
  }

  bool ready(short events, std::chrono::milliseconds wait) const {
    pollfd watched{sock_, events, 0};
    int n;
    do {
      n = poll(&watched, 1, static_cast<int>(wait.count()));
    } while (n < 0 && errno == EINTR);
    // A hang-up or error counts as ready, so that the following recv or send reports it.
    return n > 0 && (watched.revents & (events | POLLHUP | POLLERR)) != 0;
  }

  template <class Name>
  void address_of(Name name, std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    // On failure ip and port keep the caller's values.
    if (name(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        getnameinfo(reinterpret_cast<sockaddr*>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0) {
      return;
    }
    ip = host;
    port = std::atoi(service);
  }

  int sock_;
  std::chrono::milliseconds read_timeout_, write_timeout_;
  std::optional<Clock::time_point> header_deadline_;
  char buffer_[4096];
  std::size_t begin_ = 0, end_ = 0;
};

// The connection this server thread serves.
thread_local ConnectionStream* serving = nullptr;

}  // namespace

void HeaderDeadlineServer::headers_read() {
  if (serving) serving->request_read();
}

bool HeaderDeadlineServer::process_and_close_socket(socket_t sock) {
  ConnectionStream stream(sock, timeout_of(read_timeout_sec_, read_timeout_usec_),
                          timeout_of(write_timeout_sec_, write_timeout_usec_));
  serving = &stream;
  bool served = false;
  for (std::size_t left = keep_alive_max_count_; left > 0 && is_running(); --left) {
    stream.await_request(Clock::now() + deadline_);
    if (!stream.is_readable()) break;
    bool closed = false;
    served = process_request(stream, left == 1, closed, nullptr);
    if (!served || closed) break;
  }
  // The stream dies with this call but the thread may serve further connections, so the pointer
  // must not outlive it.
  serving = nullptr;
  shutdown(sock, SHUT_RDWR);
  close(sock);
  return served;
}

}  // namespace quillbay::shell
