/*
 * Gives each test a real directory with a fake executable, so an install can be judged by reading
 * the file's bytes, its permission bits and the number of directory entries afterwards.
 */
#pragma once
// A temporary install folder holding one "running program", removed at the end.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace quillbay::update::testing {

class InstallFolder {
 public:
  explicit InstallFolder(const std::string& program = "old build", mode_t mode = 0755) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "quillbay-install-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so it needs this writable string.
    folder_ = mkdtemp(pattern.data());
    // The file must exist before chmod, which sets the exact mode whatever the umask.
    write(program);
    ::chmod(executable().c_str(), mode);
  }
  ~InstallFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  const std::filesystem::path& folder() const { return folder_; }
  std::filesystem::path executable() const { return folder_ / "quillbay"; }

  std::string contents() const {
    std::ifstream in(executable(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  mode_t mode() const {
    struct stat info {};
    ::stat(executable().c_str(), &info);
    // Drops the file type bits and keeps the permission, setuid, setgid and sticky bits.
    return info.st_mode & 07777;
  }
  // The names in the folder; only the program when nothing was left behind.
  std::size_t entries() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                  std::filesystem::directory_iterator()));
  }
  void write(const std::string& bytes) const {
    // Truncating an existing file leaves its mode as it was.
    std::ofstream(executable(), std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace quillbay::update::testing
