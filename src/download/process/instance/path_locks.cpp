/*
 * Keeps the paths in use in one set under a mutex, with one condition for the waiters of every
 * path.
 */
#include "download/process/instance/path_locks.h"

namespace quillbay::download::process::instance {

PathLocks::Hold::Hold(PathLocks& owner, std::string path) : owner_(owner), path_(std::move(path)) {
  std::unique_lock lock(owner_.mutex_);
  owner_.released_.wait(lock, [&] { return !owner_.held_.contains(path_); });
  owner_.held_.insert(path_);
}

PathLocks::Hold::~Hold() {
  {
    std::lock_guard lock(owner_.mutex_);
    owner_.held_.erase(path_);
  }
  // Waiters may want different paths, so waking just one could pick a thread that still has to
  // wait.
  owner_.released_.notify_all();
}

}  // namespace quillbay::download::process::instance
