#include "download/process/job.h"

namespace quillbay::download::process {
namespace {

// Far below what any line that carries documents moves; only a peer that
// barely sends stays under it for the whole window.
constexpr long pdf_fetch_min_speed = 1024;  // bytes/s
constexpr std::chrono::seconds pdf_fetch_slow_window{30};

}  // namespace

void CancelToken::cancel() const {
  shared_->cancelled.store(true);
  notify();
}

void CancelToken::notify() const {
  std::lock_guard lock(shared_->mutex);
  shared_->changed.notify_all();
}

void CancelToken::wait(const std::function<bool()>& done) const {
  std::unique_lock lock(shared_->mutex);
  shared_->changed.wait(lock, done);
}

bool CancelToken::wait_until(std::chrono::steady_clock::time_point deadline,
                             const std::function<bool()>& done) const {
  std::unique_lock lock(shared_->mutex);
  return shared_->changed.wait_until(lock, deadline, done);
}

net::HttpClientOptions pdf_fetch_options() {
  net::HttpClientOptions options;
  options.stall_speed = pdf_fetch_min_speed;
  options.stall_timeout = pdf_fetch_slow_window;
  return options;
}

}  // namespace quillbay::download::process
