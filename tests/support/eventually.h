#pragma once
// Waiting on a condition that another thread or process brings about.
#include <chrono>
#include <thread>

namespace quillbay::testing {

// Looks at `holds()` until it is true; false when it was not within `limit`
// (a bound against a hang, not a measure of speed).
template <class Condition>
bool eventually(Condition holds, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (!holds()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace quillbay::testing
