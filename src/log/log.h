#pragma once
// The application's log: standard output and one file in the log folder,
// one line a record: [YYYY-MM-DD][HH:MM:SS][LEVEL][target] message (UTC).
#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace quillbay::log {

enum class Level { Trace, Debug, Info, Warn, Error };

// Installs the logger; records made before are dropped. Throws when the
// folder or the file cannot be made.
void init(const std::filesystem::path& log_dir);
// Flushes and removes the logger (at exit and before a restart).
void shutdown();
bool installed();

// Records below Info are dropped.
void write(Level level, std::string_view target, std::string_view message);

inline void info(std::string_view target, std::string_view message) {
  write(Level::Info, target, message);
}
inline void warn(std::string_view target, std::string_view message) {
  write(Level::Warn, target, message);
}
inline void error(std::string_view target, std::string_view message) {
  write(Level::Error, target, message);
}

// The name of the log file inside the log folder.
inline constexpr std::string_view file_name = "Quillbay.log";

// The one line a record is written as (without the line end); exposed for tests.
std::string format_line(Level level, std::string_view target, std::string_view message,
                        std::chrono::system_clock::time_point when);

}  // namespace quillbay::log
