#pragma once
// On this platform an update is a new executable: it is written beside the
// running one and renamed over it in one step, keeping the file's mode, so
// that the program is whole at every moment and untouched when a step fails.
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace quillbay::update {

// A failed install; the text names the step and the OS error, never a path.
class InstallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the regular file `target` with `bytes`. Throws InstallError.
void install_executable(const std::filesystem::path& target, std::string_view bytes);

// The running program's executable, resolved now (later it may be replaced).
std::filesystem::path running_executable();

}  // namespace quillbay::update
