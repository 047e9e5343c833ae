#include "shell/plugins/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <system_error>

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

// A hand-over is a few arguments and a folder; a peer that sends more, or
// takes longer, is not a second start of ours.
constexpr std::size_t hand_over_cap = std::size_t{1} << 20;
constexpr std::chrono::seconds peer_deadline{2};

// The peer's whole message, once it closes; nothing when it is too big, too
// slow, or the instance is ending (`wake_fd` readable).
std::optional<std::string> read_hand_over(int peer, int wake_fd) {
  const auto deadline = std::chrono::steady_clock::now() + peer_deadline;
  std::string data;
  char buffer[4096];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fds[2] = {{peer, POLLIN, 0}, {wake_fd, POLLIN, 0}};
    const int ready = ::poll(fds, 2, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || fds[1].revents) return std::nullopt;
    const ssize_t got = ::read(peer, buffer, sizeof buffer);
    if (got == 0) return data;
    if (got < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return std::nullopt;
    }
    data.append(buffer, static_cast<std::size_t>(got));
    if (data.size() > hand_over_cap) return std::nullopt;
  }
}

// Made private when missing; refused when it is a link, another user's, or
// open to others, since whoever can enter it can hold the lock or read what a
// second start hands over.
void ensure_private_folder(const std::filesystem::path& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "instance folder");
  }
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) {
    throw std::system_error(errno, std::generic_category(), "instance folder");
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid() || (info.st_mode & 077) != 0) {
    throw std::runtime_error("the folder of the instance lock " + dir.string() +
                             " is not private: it must be a folder of this user with mode 0700");
  }
}

// Waits until `lock_fd` holds the lock, at most `limit`; woken whenever a
// process closes the lock file (its holder ending closes it).
bool wait_for_lock(int lock_fd, const std::filesystem::path& lock_path,
                   std::chrono::milliseconds limit) {
  const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0 &&
      ::inotify_add_watch(watch, lock_path.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
    ::close(watch);
    return false;
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  bool locked = false;
  for (;;) {
    if (::flock(lock_fd, LOCK_EX | LOCK_NB) == 0) {
      locked = true;
      break;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || watch < 0) break;
    pollfd fds{watch, POLLIN, 0};
    if (::poll(&fds, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      while (::read(watch, events, sizeof events) > 0) {
      }
    }
  }
  if (watch >= 0) ::close(watch);
  return locked;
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
  if (app.paths().runtime_dir_shared) {
    ensure_private_folder(dir.parent_path());
  } else {
    std::filesystem::create_directories(dir.parent_path());
  }
  ensure_private_folder(dir);
  const auto lock_path = dir / "instance.lock";
  socket_path_ = dir / "instance.sock";

  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock_fd_ < 0) throw std::system_error(errno, std::generic_category(), "instance lock");
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0 && !take_lock_from_ending_instance(lock_path)) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    // One that was still starting listens by now.
    if (hand_over(socket_path_)) throw SecondInstance{};
    throw std::runtime_error(
        "another instance of the application holds the instance lock and is still ending; "
        "start the application again once it has ended");
  }
  listen(app, socket_path_);
}

// The lock is held: a running instance takes the hand-over (this start ends
// with code 0); with nobody listening the holder is ending, and this start
// serves once it has. Whether the lock is ours.
bool SingleInstancePlugin::take_lock_from_ending_instance(const std::filesystem::path& lock_path) {
  if (hand_over(socket_path_)) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    throw SecondInstance{};
  }
  return wait_for_lock(lock_fd_, lock_path, wait_for_ending_);
}

bool SingleInstancePlugin::hand_over(const std::filesystem::path& socket_path) const {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  bool handed = false;
  try {
    // Bounds connect and send when the running instance does not read.
    const timeval limit{2, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const sockaddr_un address = socket_address(socket_path);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // A listener took the call: the running instance has it, whatever
      // becomes of the message.
      handed = true;
      // Arguments and folders need not be UTF-8: hand over what can be told.
      const std::string message = nlohmann::json{{"args", args_}, {"cwd", working_folder()}}.dump(
          -1, ' ', false, nlohmann::json::error_handler_t::replace);
      for (std::size_t sent = 0; sent < message.size();) {
        const ssize_t n = ::send(fd, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
    }
  } catch (...) {
  }
  ::close(fd);
  return handed;
}

void SingleInstancePlugin::listen(App& app, const std::filesystem::path& socket_path) {
  ::unlink(socket_path.c_str());  // left by an instance that did not end cleanly
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const sockaddr_un address = socket_address(socket_path);
  if (listen_fd_ < 0 ||
      ::bind(listen_fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listen_fd_, 4) != 0 || ::pipe2(wake_fd_, O_CLOEXEC) != 0) {
    throw std::system_error(errno, std::generic_category(), "instance socket");
  }
  listener_ = std::thread([this, &app] {
    for (;;) {
      pollfd fds[2] = {{listen_fd_, POLLIN, 0}, {wake_fd_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0 && errno != EINTR) return;
      if (fds[1].revents) return;
      if (!(fds[0].revents & POLLIN)) continue;
      const int peer = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      const auto text = read_hand_over(peer, wake_fd_[0]);
      ::close(peer);
      if (!text) {
        log::warn("quillbay::shell", "a second start's hand-over was too slow or too large");
        continue;
      }
      try {
        const auto message = nlohmann::json::parse(*text);
        callback_(app, SecondStart{message.at("args").get<std::vector<std::string>>(),
                                   message.at("cwd").get<std::string>()});
      } catch (...) {
        log::warn("quillbay::shell", "a second start sent an unreadable hand-over");
      }
    }
  });
}

void SingleInstancePlugin::stop_listening() {
  if (listener_.joinable()) {
    (void)!::write(wake_fd_[1], "x", 1);
    listener_.join();
  }
  if (listen_fd_ >= 0) ::unlink(socket_path_.c_str());
  for (int* fd : {&listen_fd_, &wake_fd_[0], &wake_fd_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

void SingleInstancePlugin::stop_serving(App&) { stop_listening(); }

void SingleInstancePlugin::shutdown(App&) {
  stop_listening();
  if (lock_fd_ >= 0) {
    ::close(lock_fd_);  // releases the lock
    lock_fd_ = -1;
  }
}

}  // namespace quillbay::shell
