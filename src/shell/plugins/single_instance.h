#pragma once
// One running instance per user: a lock file named after the identifier. A
// second start hands its arguments and working folder to the first over a
// local socket and ends with code 0, before anything else is opened. An
// instance that is ending stops listening at once but keeps the lock until
// it has ended; a start that finds the lock held and no one listening waits
// for the lock (at most ending_instance_wait) and then starts, or fails.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"

namespace quillbay::shell {

// Far longer than an ending instance takes to end its download job.
inline constexpr std::chrono::seconds ending_instance_wait{30};

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(App&, const SecondStart&)>;
  SingleInstancePlugin(std::vector<std::string> args, Callback callback,
                       std::chrono::milliseconds wait_for_ending = ending_instance_wait)
      : args_(std::move(args)), callback_(std::move(callback)), wait_for_ending_(wait_for_ending) {}
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }
  PluginPhase phase() const override { return PluginPhase::Gate; }
  // Throws SecondInstance after a hand-over; std::runtime_error when the
  // lock's holder neither takes a hand-over nor ends in time.
  void setup(App& app) override;
  void stop_serving(App& app) override;
  void shutdown(App& app) override;

 private:
  // Whether a running instance took the hand-over.
  bool hand_over(const std::filesystem::path& socket_path) const;
  bool take_lock_from_ending_instance(const std::filesystem::path& lock_path);
  void listen(App& app, const std::filesystem::path& socket_path);
  void stop_listening();

  std::vector<std::string> args_;
  Callback callback_;
  std::chrono::milliseconds wait_for_ending_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fd_[2] = {-1, -1};
  std::thread listener_;
  std::filesystem::path socket_path_;
};

}  // namespace quillbay::shell
