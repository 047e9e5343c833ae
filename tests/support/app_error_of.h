#pragma once
// Catching the AppError of a call, for tests of what a failure reports.
#include <functional>
#include <stdexcept>

#include "domain/app_error.h"

namespace quillbay::testing {

// The AppError that `body` throws; fails the test when it throws none.
inline AppError app_error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const AppError& error) {
    return error;
  }
  throw std::logic_error("no AppError was thrown");
}

}  // namespace quillbay::testing
