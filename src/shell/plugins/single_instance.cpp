/*
 * Lets one process hold a file lock and turns later starts into messages to it. setup() tries the
 * lock: the holder binds a local socket and starts a listener thread, while a process that fails
 * to get it sends its arguments and working folder as JSON and throws SecondInstance. The thread
 * waits on both the socket and a pipe; a byte in the pipe ends it. shutdown() must stop the thread
 * before closing its descriptors, and removes the socket file before giving up the lock.
 */
#include "shell/plugins/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <system_error>

#include <nlohmann/json.hpp>

#include "log/log.h"

namespace quillbay::shell {
namespace {

sockaddr_un socket_address(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // A text that fills sun_path exactly is refused too, as the closing zero copied below needs one
  // more byte.
  if (text.size() >= sizeof address.sun_path) {
    throw std::system_error(ENAMETOOLONG, std::generic_category(), "instance socket");
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

std::string read_all(int fd) {
  std::string data;
  char buffer[4096];
  ssize_t got;
  // Reads until the sender closes its end, a read fails or the limit is reached. The size is
  // tested before appending, so the result can pass 1 MiB by less than one buffer.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && data.size() < (1 << 20)) {
    data.append(buffer, static_cast<std::size_t>(got));
  }
  return data;
}

std::string working_folder() {
  std::error_code error;
  // On failure the error code keeps this from throwing, and the folder is sent as an empty text.
  return std::filesystem::current_path(error).string();
}

}  // namespace

SingleInstancePlugin::~SingleInstancePlugin() {
  // Covers destruction without shutdown(): destroying a joinable std::thread would terminate the
  // process. After shutdown() the thread is no longer joinable and nothing happens here.
  if (listener_.joinable()) {
    if (wake_fd_[1] >= 0) (void)!::write(wake_fd_[1], "x", 1);
    listener_.join();
  }
}

void SingleInstancePlugin::setup(App& app) {
  const auto& dir = app.paths().runtime_dir;
  std::filesystem::create_directories(dir);
  ::chmod(dir.c_str(), 0700);
  const auto lock_path = dir / "instance.lock";
  socket_path_ = dir / "instance.sock";

  // The lock belongs to the open file, so a child process inheriting the descriptor could keep it
  // held; O_CLOEXEC prevents that across exec. The file may stay behind: the lock decides, not the
  // file's existence, and the system drops it when the process ends.
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) throw std::system_error(errno, std::generic_category(), "instance lock");
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    hand_over(socket_path_);
    throw SecondInstance{};
  }
  listen(app, socket_path_);
}

// Best effort: if the first instance cannot be reached this returns quietly, and setup() still
// ends the second start.
void SingleInstancePlugin::hand_over(const std::filesystem::path& socket_path) const {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  const sockaddr_un address = socket_address(socket_path);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    const std::string message = nlohmann::json{{"args", args_}, {"cwd", working_folder()}}.dump();
    (void)!::write(fd, message.data(), message.size());
  }
  ::close(fd);
}

// Runs only with the lock held, so the socket file removed here is not one a lock holder is using.
// Without the removal, bind would fail on a leftover file.
void SingleInstancePlugin::listen(App& app, const std::filesystem::path& socket_path) {
  ::unlink(socket_path.c_str());  // left by an instance that did not end cleanly
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = socket_address(socket_path);
  if (listen_fd_ < 0 ||
      ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 4) != 0 || ::pipe2(wake_fd_, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "instance socket");
  }
  // The thread uses this object and `app`, so both must outlive it. The callback runs on this
  // thread, not on the one that called setup().
  listener_ = std::thread([this, &app] {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
      // After an interrupted wait the revents fields are still zero, so the loop simply starts
      // over.
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      // Checked before the socket, so a stop request wins over a connection that is waiting.
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int peer = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      const std::string text = read_all(peer);
      ::close(peer);
      // The callback is inside the try as well, because an exception leaving a thread's function
      // terminates the process.
      try {
        const auto message = nlohmann::json::parse(text);
        callback_(app, SecondStart{message.at("args").get<std::vector<std::string>>(),
                                   message.at("cwd").get<std::string>()});
      } catch (...) {
        log::warn("quillbay::shell", "a second start sent an unreadable hand-over");
      }
    }
  });
}

void SingleInstancePlugin::shutdown(App&) {
  if (listener_.joinable()) {
    (void)!::write(wake_fd_[1], "x", 1);
    listener_.join();
  }
  // Closed only after the join, since the thread polls these descriptors. Setting them to -1 makes
  // a repeated call harmless.
  for (int* fd : {&listen_fd_, &wake_fd_[0], &wake_fd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
  // Only the lock's holder removes the socket file. It does so before releasing the lock;
  // otherwise a new instance could already have bound its socket there and would lose it.
  if (lock_fd_ >= 0) {
    ::unlink(socket_path_.c_str());
    ::close(lock_fd_);  // releases the lock
    lock_fd_ = -1;
  }
}

}  // namespace quillbay::shell
