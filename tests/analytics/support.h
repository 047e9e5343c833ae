#pragma once
// A temporary log folder with the application's logger installed, and the
// Warn lines the analytics sender wrote to it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "log/log.h"
#include "support/temp_dir.h"

namespace quillbay::analytics::testing {

class LogFolder {
 public:
  LogFolder() { log::init(folder_.path()); }
  ~LogFolder() { log::shutdown(); }

  // The lines that contain `text`.
  std::vector<std::string> lines_with(const std::string& text) const {
    std::ifstream in(folder_.path() / std::string(log::file_name));
    std::vector<std::string> found;
    for (std::string line; std::getline(in, line);) {
      if (line.find(text) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  quillbay::testing::TempDir folder_;
};

}  // namespace quillbay::analytics::testing
