#include "shell/tasks.h"

#include <algorithm>

#include "log/log.h"

namespace quillbay::shell {

TaskRunner::~TaskRunner() {
  std::unique_lock lock(mutex_);
  reap_finished();
  // Tasks still blocked at exit are left to the process's end.
  for (auto& thread : running_) thread.detach();
}

void TaskRunner::reap_finished() {
  for (const auto id : finished_) {
    auto it = std::find_if(running_.begin(), running_.end(),
                           [id](const std::thread& t) { return t.get_id() == id; });
    if (it != running_.end()) {
      it->join();
      running_.erase(it);
    }
  }
  finished_.clear();
}

void TaskRunner::spawn(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  reap_finished();
  running_.emplace_back([this, task = std::move(task)] {
    try {
      task();
    } catch (const std::exception& error) {
      log::error("quillbay::shell",
                 std::string("a task ended with an exception: ") + typeid(error).name());
    } catch (...) {
      log::error("quillbay::shell", "a task ended with an unknown exception");
    }
    std::lock_guard done(mutex_);
    finished_.push_back(std::this_thread::get_id());
    idle_.notify_all();
  });
}

bool TaskRunner::wait_all(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    reap_finished();
    if (running_.empty()) return true;
    if (idle_.wait_until(lock, deadline) == std::cv_status::timeout) {
      reap_finished();
      return running_.empty();
    }
  }
}

}  // namespace quillbay::shell
