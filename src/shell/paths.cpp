/*
 * Works out the application's folders from the XDG variables, with fallbacks for those that are
 * unset, empty or relative. It only computes paths and creates no folder.
 */
#include "shell/paths.h"

#include <glib.h>
#include <unistd.h>

#include <cstdlib>

namespace quillbay::shell {
namespace {

std::filesystem::path env_dir(const char* name, const std::filesystem::path& fallback) {
  const char* value = std::getenv(name);
  // XDG: a relative value is invalid and ignored.
  if (value && *value && value[0] == '/') return value;
  return fallback;
}

}  // namespace

AppPaths resolve_paths(const std::string& identifier) {
  const std::filesystem::path home = g_get_home_dir();
  AppPaths paths;
  paths.home_dir = home;
  paths.config_dir = env_dir("XDG_CONFIG_HOME", home / ".config") / identifier;
  paths.data_dir = env_dir("XDG_DATA_HOME", home / ".local/share") / identifier;
  paths.log_dir = paths.data_dir / "logs";
  // The user id keeps users apart in the shared fallback: for user 1000 and `/tmp` it is
  // `/tmp/runtime-1000/<identifier>`.
  paths.runtime_dir =
      env_dir("XDG_RUNTIME_DIR", std::filesystem::temp_directory_path() /
                                     ("runtime-" + std::to_string(getuid()))) / identifier;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  // GLib returns null when no documents folder is configured.
  paths.documents_dir = documents ? std::filesystem::path(documents) : home / "Documents";
  return paths;
}

}  // namespace quillbay::shell
