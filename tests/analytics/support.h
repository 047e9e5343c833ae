#pragma once
// A temporary log folder with the application's logger installed, and the
// Warn lines the analytics sender wrote to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/log.h"

namespace quillbay::analytics::testing {

class LogFolder {
 public:
  LogFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quillbay-log-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    log::init(folder_);
  }
  ~LogFolder() {
    log::shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  // The lines that contain `text`.
  std::vector<std::string> lines_with(const std::string& text) const {
    std::ifstream in(folder_ / std::string(log::file_name));
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace quillbay::analytics::testing
