#pragma once
// A temporary install folder holding one "running program", removed at the end.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/temp_dir.h"

namespace quillbay::update::testing {

class InstallFolder {
 public:
  explicit InstallFolder(const std::string& program = "old build", mode_t mode = 0755) {
    write(program);
    ::chmod(executable().c_str(), mode);
  }

  const std::filesystem::path& folder() const { return folder_.path(); }
  std::filesystem::path executable() const { return folder_.path() / "quillbay"; }

  std::string contents() const {
    std::ifstream in(executable(), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  mode_t mode() const {
    struct stat info {};
    ::stat(executable().c_str(), &info);
    return info.st_mode & 07777;
  }
  // The names in the folder; only the program when nothing was left behind.
  std::size_t entries() const {
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(folder_.path()),
                      std::filesystem::directory_iterator()));
  }
  void write(const std::string& bytes) const {
    std::ofstream(executable(), std::ios::binary | std::ios::trunc) << bytes;
  }

 private:
  quillbay::testing::TempDir folder_;
};

}  // namespace quillbay::update::testing
