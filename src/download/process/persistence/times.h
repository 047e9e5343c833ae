#pragma once
// The stored form of an instant: RFC 3339 in UTC, offset written +00:00,
// with 3, 6 or 9 fraction digits (the fewest that hold it exactly) and no
// fraction for a whole second, e.g. 2025-03-04T09:15:27.123456700+00:00.
#include <chrono>
#include <string>

namespace quillbay::download::process::persistence {

std::string stored_time(std::chrono::system_clock::time_point instant);
// The current time in that form.
std::string stored_now();

}  // namespace quillbay::download::process::persistence
