#pragma once
// One running instance per user: a lock file named after the identifier. A
// second start hands its arguments and working folder to the first over a
// local socket and ends with code 0, before anything else is opened.
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "shell/app.h"

namespace quillbay::shell {

struct SecondStart {
  std::vector<std::string> args;
  std::string cwd;
};

class SingleInstancePlugin : public Plugin {
 public:
  using Callback = std::function<void(App&, const SecondStart&)>;
  SingleInstancePlugin(std::vector<std::string> args, Callback callback)
      : args_(std::move(args)), callback_(std::move(callback)) {}
  ~SingleInstancePlugin() override;

  std::string name() const override { return "single-instance"; }
  PluginPhase phase() const override { return PluginPhase::Gate; }
  void setup(App& app) override;
  void shutdown(App& app) override;

 private:
  void hand_over(const std::filesystem::path& socket_path) const;
  void listen(App& app, const std::filesystem::path& socket_path);

  std::vector<std::string> args_;
  Callback callback_;
  int lock_fd_ = -1;
  int listen_fd_ = -1;
  int wake_fd_[2] = {-1, -1};
  std::thread listener_;
  std::filesystem::path socket_path_;
};

}  // namespace quillbay::shell
