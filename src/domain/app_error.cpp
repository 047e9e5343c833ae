#include "domain/app_error.h"

#include <atomic>
#include <system_error>
#include <typeinfo>

#include "log/log.h"

namespace quillbay {
namespace {

std::atomic<ErrorReporter> error_reporter{nullptr};

}  // namespace

void set_error_reporter(ErrorReporter reporter) noexcept {
  error_reporter.store(reporter, std::memory_order_release);
}

AppError new_app_error(std::string_view code, std::string_view message) {
  const auto first = code.find('/');
  const std::string_view area = code.substr(0, first);
  std::string text;
  if (first == std::string_view::npos) {
    text = message;
  } else {
    const std::string_view rest = code.substr(first + 1);
    text = rest.substr(0, rest.find('/'));
    text += ": ";
    text += message;
  }
  log::error("quillbay::" + std::string(area), text);
  if (const ErrorReporter report = error_reporter.load(std::memory_order_acquire)) {
    report(code, message);
  }
  return AppError(std::string(code));
}

nlohmann::json serialize_app_error(const AppError& error) {
  return nlohmann::json{{"code", error.code()}};
}

// The description is logged and reported as given, so quoted input must be removed beforehand, as
// or_app_error does through describe_exception.
AppError to_app_error(std::string_view code, std::string_view description) {
  return new_app_error(code, description);
}

std::string describe_exception(const std::exception& error) {
  // File-system errors quote the paths; keep only the OS error.
  // (filesystem_error is a system_error.)
  if (const auto* sys = dynamic_cast<const std::system_error*>(&error)) {
    return "Io { kind: " + std::string(sys->code().category().name()) +
           ", code: " + std::to_string(sys->code().value()) +
           ", message: " + sys->code().message() + " }";
  }
  if (dynamic_cast<const nlohmann::json::exception*>(&error)) {
    // The parser quotes what it last read: drop that part.
    const std::string text = error.what();
    // Without the marker, find gives npos and the whole text is kept.
    return text.substr(0, text.find("; last read:"));
  }
  return error.what();
}

}  // namespace quillbay
