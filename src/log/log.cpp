#include "log/log.h"

#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace quillbay::log {
namespace {

std::mutex logger_mutex;
std::shared_ptr<spdlog::logger> logger;  // guarded by logger_mutex
std::atomic<bool> is_installed{false};

std::string_view level_name(Level level) {
  switch (level) {
    case Level::Trace:
      return "TRACE";
    case Level::Debug:
      return "DEBUG";
    case Level::Info:
      return "INFO";
    case Level::Warn:
      return "WARN";
    case Level::Error:
      return "ERROR";
  }
  return "INFO";
}

spdlog::level::level_enum to_spdlog(Level level) {
  switch (level) {
    case Level::Trace:
      return spdlog::level::trace;
    case Level::Debug:
      return spdlog::level::debug;
    case Level::Info:
      return spdlog::level::info;
    case Level::Warn:
      return spdlog::level::warn;
    case Level::Error:
      return spdlog::level::err;
  }
  return spdlog::level::info;
}

}  // namespace

std::string format_line(Level level, std::string_view target, std::string_view message,
                        std::chrono::system_clock::time_point when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  // UTC through gmtime_r, whose result goes to the caller's own buffer, so concurrent writers
  // don't share one.
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "[%Y-%m-%d][%H:%M:%S]", &utc);
  std::string line(stamp);
  line += '[';
  line += level_name(level);
  line += "][";
  line += target;
  line += "] ";
  line += message;
  return line;
}

void init(const std::filesystem::path& log_dir) {
  std::filesystem::create_directories(log_dir);
  std::shared_ptr<spdlog::sinks::basic_file_sink_mt> file;
  try {
    file = std::make_shared<spdlog::sinks::basic_file_sink_mt>((log_dir / file_name).string());
  } catch (const spdlog::spdlog_ex&) {
    // Its text quotes the path, which lies in the home folder.
    throw std::runtime_error("the log file " + std::string(file_name) + " cannot be opened");
  }
  auto out = std::make_shared<spdlog::sinks::stdout_sink_mt>();
  auto made = std::make_shared<spdlog::logger>("quillbay", spdlog::sinks_init_list{out, file});
  made->set_pattern("%v");  // lines are formatted by format_line
  made->set_level(spdlog::level::info);
  made->flush_on(spdlog::level::info);
  std::lock_guard lock(logger_mutex);
  logger = std::move(made);
  is_installed = true;
}

void shutdown() {
  std::lock_guard lock(logger_mutex);
  if (logger) logger->flush();
  logger.reset();
  is_installed = false;
}

bool installed() { return is_installed; }

void write(Level level, std::string_view target, std::string_view message) {
  if (level < Level::Info || !is_installed) return;
  // The copy keeps the logger alive if shutdown resets the global meanwhile, and the lock isn't
  // held during output.
  std::shared_ptr<spdlog::logger> current;
  {
    std::lock_guard lock(logger_mutex);
    current = logger;
  }
  if (!current) return;
  // The line is an argument, not the format, so braces in a message stay literal.
  current->log(to_spdlog(level), "{}",
               format_line(level, target, message, std::chrono::system_clock::now()));
}

}  // namespace quillbay::log
