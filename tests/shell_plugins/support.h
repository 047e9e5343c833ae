/*
 * Replaces the desktop with fakes that note each request and give answers set by the test, and
 * runs one plugin in a shell of its own. A test fills in the public answer fields, sends a command
 * through the shell, and then reads what the plugin asked of the fake. The mutex in each fake
 * covers its overrides only, so set answers before the call and read the records after its reply.
 */
#pragma once
// Recording stand-ins for the host's platform layers, and a shell running
// the plugin under test with them.
#include <deque>
#include <mutex>

#include "platform/dialogs/dialogs.h"
#include "platform/notify/notifier.h"
#include "platform/opener/opener.h"
#include "support/shell_harness.h"

namespace quillbay::testing {

class FakeDialogs : public platform::dialogs::Dialogs {
 public:
  // Left empty, this answers as a dialog closed without a choice.
  std::optional<std::filesystem::path> folder_answer;
  bool confirm_answer = false;
  std::vector<platform::dialogs::FolderRequest> folder_requests;
  std::vector<platform::dialogs::ConfirmRequest> confirm_requests;

  std::optional<std::filesystem::path> pick_folder(
      const platform::dialogs::FolderRequest& request) override {
    std::lock_guard lock(mutex_);
    folder_requests.push_back(request);
    return folder_answer;
  }
  bool confirm(const platform::dialogs::ConfirmRequest& request) override {
    std::lock_guard lock(mutex_);
    confirm_requests.push_back(request);
    return confirm_answer;
  }

 private:
  std::mutex mutex_;
};

class FakeNotifier : public platform::notify::Notifier {
 public:
  // The notification is recorded either way; this sets only what the plugin is told.
  bool accepts = true;
  std::vector<platform::notify::Notification> shown;

  bool notify(const platform::notify::Notification& notification) override {
    std::lock_guard lock(mutex_);
    shown.push_back(notification);
    return accepts;
  }

 private:
  std::mutex mutex_;
};

class FakeOpener : public platform::opener::Opener {
 public:
  // Each call throws OpenerError with this text when set.
  std::optional<std::string> failure;
  std::vector<std::string> urls;
  std::vector<std::filesystem::path> files;
  std::vector<std::vector<std::filesystem::path>> reveals;

  void open_url(const std::string& url) override {
    std::lock_guard lock(mutex_);
    // Checked before recording, so a call that fails leaves no entry in the list.
    fail_if_told();
    urls.push_back(url);
  }
  void open_file(const std::filesystem::path& file) override {
    std::lock_guard lock(mutex_);
    fail_if_told();
    files.push_back(file);
  }
  void reveal(const std::vector<std::filesystem::path>& items) override {
    std::lock_guard lock(mutex_);
    fail_if_told();
    reveals.push_back(items);
  }

 private:
  void fail_if_told() const {
    if (failure) throw platform::opener::OpenerError(*failure);
  }
  std::mutex mutex_;
};

// A shell with just `plugin`, in a private home.
class PluginShell {
 public:
  // The lambda refers to the parameter and moves the plugin out of it, so the harness has to run
  // it during construction and no more than once.
  explicit PluginShell(std::unique_ptr<shell::Plugin> plugin)
      : harness_(test_config(),
                 [&](shell::Builder& builder) { builder.plugin(std::move(plugin)); }) {}

  CallResult call(const std::string& cmd, nlohmann::json args = nlohmann::json::object()) {
    return harness_.call(cmd, std::move(args));
  }
  shell::App& app() { return harness_.app(); }

 private:
  // Declared before the harness, which therefore starts in this home and ends before it is
  // removed.
  IsolatedHome home_;
  ShellHarness harness_;
};

}  // namespace quillbay::testing
