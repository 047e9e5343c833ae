#pragma once
// A state object behind its own mutex: a handler holds the guard for as
// long as it works on the state.
#include <mutex>
#include <utility>

namespace quillbay::shell {

template <class T>
class Mutexed {
 public:
  template <class... Args>
  explicit Mutexed(Args&&... args) : value_(std::forward<Args>(args)...) {}

  class Guard {
   public:
    Guard(std::mutex& mutex, T& value) : lock_(mutex), value_(&value) {}
    T& operator*() const { return *value_; }
    T* operator->() const { return value_; }

   private:
    std::unique_lock<std::mutex> lock_;
    T* value_;
  };

  Guard lock() { return Guard(mutex_, value_); }

 private:
  std::mutex mutex_;
  T value_;
};

}  // namespace quillbay::shell
