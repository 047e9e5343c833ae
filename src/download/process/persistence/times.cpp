#include "download/process/persistence/times.h"

#include <fmt/format.h>

namespace quillbay::download::process::persistence {
namespace {

std::string fraction_text(std::int64_t nanoseconds) {
  if (nanoseconds == 0) return "";
  if (nanoseconds % 1'000'000 == 0) return fmt::format(".{:03}", nanoseconds / 1'000'000);
  if (nanoseconds % 1'000 == 0) return fmt::format(".{:06}", nanoseconds / 1'000);
  return fmt::format(".{:09}", nanoseconds);
}

}  // namespace

std::string stored_time(std::chrono::system_clock::time_point instant) {
  using namespace std::chrono;
  const auto nanos = time_point_cast<nanoseconds>(instant);
  const auto day = floor<days>(nanos);
  const year_month_day date(day);
  const hh_mm_ss clock(floor<nanoseconds>(nanos - day));
  return fmt::format("{:04}-{:02}-{:02}T{:02}:{:02}:{:02}{}+00:00", static_cast<int>(date.year()),
                     static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                     clock.hours().count(), clock.minutes().count(), clock.seconds().count(),
                     fraction_text(clock.subseconds().count()));
}

std::string stored_now() { return stored_time(std::chrono::system_clock::now()); }

}  // namespace quillbay::download::process::persistence
