#pragma once
// Runs a real shell application in-process on a thread of its own, with a
// host that records what reaches the page, so tests can call it as the page
// would and read its replies and events.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "shell/app.h"
#include "support/temp_dir.h"

namespace quillbay::testing {

// Points HOME and the XDG folders at a temporary folder for as long as it
// lives, so nothing of the user's is touched.
class IsolatedHome {
 public:
  IsolatedHome();
  ~IsolatedHome();
  const std::filesystem::path& path() const { return dir_.path(); }

 private:
  TempDir dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

struct CallResult {
  bool ok = false;
  nlohmann::json value;
  std::string text;  // the value as the page receives it, key order kept
};

class ShellHarness {
 public:
  using Configure = std::function<void(shell::Builder&)>;

  // Builds the application with `configure` and runs its loop on a thread.
  explicit ShellHarness(shell::AppConfig config, Configure configure);
  ~ShellHarness();

  shell::App& app() { return *app_; }

  // Calls as the page would; waits for the answer.
  CallResult call(const std::string& cmd, nlohmann::json args = nlohmann::json::object(),
                  std::chrono::milliseconds limit = std::chrono::seconds(20));
  // Starts a call; the answer arrives in the returned slot.
  struct Pending {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<CallResult> result;
    std::optional<CallResult> wait(std::chrono::milliseconds limit);
  };
  std::shared_ptr<Pending> start_call(const std::string& cmd, nlohmann::json args);
  // Sends the envelope text as a host receives it from the page; waits for
  // the answer.
  CallResult send(std::string_view text,
                  std::chrono::milliseconds limit = std::chrono::seconds(20));

  // Events that reached the page, in order.
  std::vector<std::pair<std::string, nlohmann::json>> events();
  // The same, each payload as the page receives it (key order kept).
  std::vector<std::pair<std::string, std::string>> event_texts();

  int exit_code() const { return exit_code_; }

 private:
  class RecordingHost;
  std::thread loop_;
  shell::App* app_ = nullptr;
  RecordingHost* host_ = nullptr;
  int exit_code_ = -1;
};

// A configuration fit for tests: every plugin command permitted as in the product.
shell::AppConfig test_config();

}  // namespace quillbay::testing
