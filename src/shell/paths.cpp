/*
 * Works out where the application's folders lie, and creates folders and files that only their
 * owner can enter or read. resolve_paths() computes paths and creates none of them; callers run
 * make_private_folder() before make_private_file(), since open() makes no missing folder.
 */
#include "shell/paths.h"

#include <fcntl.h>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <system_error>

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
  const std::filesystem::path shared_runtime =
      std::filesystem::temp_directory_path() / ("runtime-" + std::to_string(getuid()));
  const std::filesystem::path runtime = env_dir("XDG_RUNTIME_DIR", shared_runtime);
  paths.runtime_dir = runtime / identifier;
  // Compares paths, not whether the variable was set, so a variable naming this same folder counts
  // as shared too.
  paths.runtime_dir_shared = runtime == shared_runtime;
  const char* documents = g_get_user_special_dir(G_USER_DIRECTORY_DOCUMENTS);
  paths.documents_dir = documents ? std::filesystem::path(documents) : home / "Documents";
  return paths;
}

void make_private_folder(const std::filesystem::path& dir) {
  std::filesystem::create_directories(dir.parent_path());
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) {
    throw std::system_error(errno, std::generic_category(), "private folder");
  }
  // mkdir() leaves an existing folder's mode alone and applies the umask to a new one, so the mode
  // is set here for both.
  if (::chmod(dir.c_str(), 0700) != 0) {
    throw std::system_error(errno, std::generic_category(), "private folder");
  }
}

void make_private_file(const std::filesystem::path& file, const std::string& label) {
  // The mode passed here counts only for a new file; fchmod() tightens an existing one, whose
  // contents stay.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0 || ::fchmod(fd, 0600) != 0) {
    // Read before close(), which may change errno.
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw std::runtime_error(label + " cannot be opened: " + reason);
  }
  ::close(fd);
}

}  // namespace quillbay::shell
