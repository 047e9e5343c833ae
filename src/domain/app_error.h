#pragma once
// The one error type of every command and background step: a code only.
// The detail of a failure goes to the log and to the error reporter when the
// error is made.
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace quillbay {

class AppError : public std::exception {
 public:
  const std::string& code() const noexcept { return code_; }
  const char* what() const noexcept override { return code_.c_str(); }
  bool operator==(const AppError& other) const noexcept { return code_ == other.code_; }

 private:
  friend AppError new_app_error(std::string_view code, std::string_view message);
  explicit AppError(std::string code) : code_(std::move(code)) {}
  std::string code_;
};

// Where a new AppError is reported besides the log (usage analytics fills it
// at start). Called on the thread that makes the error; must not throw.
using ErrorReporter = void (*)(std::string_view code, std::string_view message);
void set_error_reporter(ErrorReporter reporter) noexcept;

// The only way an AppError is made: logs one Error record under
// "quillbay::<area>", hands it to the error reporter, returns the error.
AppError new_app_error(std::string_view code, std::string_view message);

// {"code": ...}
nlohmann::json serialize_app_error(const AppError& error);

// Failure of a library call that is not an HTTP-client error: the code the
// caller names, the exception's detailed description as the message.
AppError to_app_error(std::string_view code, std::string_view description);

// Runs `body`; any library exception (not an AppError) it throws becomes the
// AppError with `code` and the exception's description.
template <class F>
auto or_app_error(std::string_view code, F&& body) -> decltype(body());

// A description of an exception fit for the log: its kind and cause, never a
// path or other input that the exception text may quote.
std::string describe_exception(const std::exception& error);

template <class F>
auto or_app_error(std::string_view code, F&& body) -> decltype(body()) {
  try {
    return std::forward<F>(body)();
  } catch (const AppError&) {
    throw;
  } catch (const std::exception& error) {
    throw to_app_error(code, describe_exception(error));
  }
}

}  // namespace quillbay
