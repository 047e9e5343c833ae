#pragma once
// Every invocation runs on a thread of its own: handlers block on locks and
// on the network, so a pool could starve.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace quillbay::shell {

class TaskRunner {
 public:
  TaskRunner() = default;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;
  ~TaskRunner();

  // Starts `task` on a new thread. Exceptions never leave the thread.
  void spawn(std::function<void()> task);

  // Waits until every task has ended, at most `limit`; true when none is left.
  bool wait_all(std::chrono::milliseconds limit);

 private:
  void reap_finished();  // with mutex_ held

  std::mutex mutex_;
  std::condition_variable idle_;
  std::list<std::thread> running_;
  std::list<std::thread::id> finished_;
};

}  // namespace quillbay::shell
