#pragma once
// Keeps the writes of one job's documents apart by their path: a second
// document with the same path waits until the first is done with its file.
// Any thread; a worker holds at most one path at a time, so none can wait on
// another for ever.
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

namespace quillbay::download::process::instance {

class PathLocks {
 public:
  class Hold {
   public:
    Hold(PathLocks& owner, std::string path);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    PathLocks& owner_;
    std::string path_;
  };

  // Waits until no other holder has `path`, then holds it until the Hold goes.
  [[nodiscard]] Hold hold(const std::string& path) { return Hold(*this, path); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::set<std::string> held_;
};

}  // namespace quillbay::download::process::instance
