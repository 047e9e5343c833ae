#pragma once
// The one download job that may run at a time, as the commands keep it: the
// job's thread and its cancellation token. Registered once at start behind
// its own mutex (shell::Mutexed); only download_start, download_retry and
// download_cancel touch it. A job that ended by itself stays here until one
// of them takes it out.
#include <optional>
#include <thread>

#include "download/process/job.h"

namespace quillbay::download {

class RunningJob {
 public:
  RunningJob(std::thread task, const process::CancelToken& token)
      : task_(std::move(task)), token_(token) {}
  RunningJob(RunningJob&&) = default;
  RunningJob& operator=(RunningJob&&) = delete;
  RunningJob(const RunningJob&) = delete;
  RunningJob& operator=(const RunningJob&) = delete;
  // A job is never left behind: cancelled and joined at the latest here.
  ~RunningJob();

 private:
  friend void cancel_running_job(RunningJob job);
  void stop();

  std::thread task_;
  process::CancelToken token_;
};

// Cancels the job's token and waits until its thread has ended (every
// document under way included); at once for a job that ended by itself.
void cancel_running_job(RunningJob job);

class DownloadState {
 public:
  // Takes the running job out, leaving none.
  std::optional<RunningJob> take() {
    std::optional<RunningJob> job = std::move(running_);
    running_.reset();
    return job;
  }
  // Once closed (the application ends), a stored job is cancelled and ended
  // at once: nothing may run on past the exit.
  void store(RunningJob job) {
    if (closed_) {
      cancel_running_job(std::move(job));
      return;
    }
    running_.emplace(std::move(job));
  }
  // At exit: takes the running job out and closes the state.
  std::optional<RunningJob> close() {
    closed_ = true;
    return take();
  }

 private:
  std::optional<RunningJob> running_;
  bool closed_ = false;
};

}  // namespace quillbay::download
