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
  std::filesystem::path documents_dir;
  std::filesystem::path home_dir;
};

AppPaths resolve_paths(const std::string& identifier);

}  // namespace quillbay::shell
