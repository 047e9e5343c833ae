#pragma once
// A folder of its own under the system's temporary folder for one test or
// fixture, removed with everything in it when it goes. Its name is made by
// mkdtemp, so tests that run at the same time never share one.
#include <filesystem>

namespace quillbay::testing {

class TempDir {
 public:
  // Throws std::runtime_error when the folder cannot be made.
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quillbay::testing
