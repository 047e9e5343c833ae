#pragma once
// The application's folders, after XDG.
#include <filesystem>
#include <string>

namespace quillbay::shell {

struct AppPaths {
  std::filesystem::path config_dir;   // $XDG_CONFIG_HOME/<identifier>
  std::filesystem::path data_dir;     // $XDG_DATA_HOME/<identifier>
  std::filesystem::path log_dir;      // <data_dir>/logs
  std::filesystem::path runtime_dir;  // $XDG_RUNTIME_DIR/<identifier> (the instance lock)
  // Without XDG_RUNTIME_DIR the runtime folder lies in the shared temporary
  // folder, where another user may have made it first.
  bool runtime_dir_shared = false;
  std::filesystem::path documents_dir;
  std::filesystem::path home_dir;
};

AppPaths resolve_paths(const std::string& identifier);

// The folder (its parents as they come) and a file in it hold the user's
// business data: made 0700 and 0600, and tightened to that when they exist.
// Throws a text that names `label`, never the path (it lies in the home folder).
void make_private_folder(const std::filesystem::path& dir);
void make_private_file(const std::filesystem::path& file, const std::string& label);

}  // namespace quillbay::shell
