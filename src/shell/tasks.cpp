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

namespace {

// Nothing may leave a task's thread, a failure to log neither. `kind` is
// null for an exception that is no std::exception.
void log_task_failure(const char* kind) noexcept {
  try {
    log::error("quillbay::shell", kind ? std::string("a task ended with an exception: ") + kind
                                       : std::string("a task ended with an unknown exception"));
  } catch (...) {
  }
}

}  // namespace

void TaskRunner::reap_finished() {
  // An id enters finished_ as its thread's last act under mutex_, so the join waits only for that
  // thread to return.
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
  // The thread's entry in the finished list is made here: at its end, where
  // memory may have run out, it is only moved over.
  std::list<std::thread::id> entry(1);
  std::lock_guard lock(mutex_);
  reap_finished();
  running_.emplace_back([this, task = std::move(task), entry = std::move(entry)]() mutable {
    try {
      task();
    } catch (const std::exception& error) {
      log_task_failure(typeid(error).name());
    } catch (...) {
      log_task_failure(nullptr);
    }
    entry.front() = std::this_thread::get_id();
    std::lock_guard done(mutex_);
    finished_.splice(finished_.end(), entry);
    idle_.notify_all();
  });
}

bool TaskRunner::wait_all(std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  // Fixed once, so wake-ups by single tasks don't extend the limit.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    reap_finished();
    if (running_.empty()) return true;
    if (idle_.wait_until(lock, deadline) == std::cv_status::timeout) {
      // A task may have ended just as the wait timed out; it still counts as done.
      reap_finished();
      return running_.empty();
    }
  }
}

}  // namespace quillbay::shell
