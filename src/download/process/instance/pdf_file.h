#pragma once
// A PDF being written: the bytes go to a temporary file beside the target,
// which replaces the target only once it is complete and flushed. Dropped
// before that, the temporary file is removed and the target stays as it was.
// Failures are std::system_error holding the OS error only, never the path.
#include <filesystem>
#include <string_view>

namespace quillbay::download::process::instance {

class PdfFile {
 public:
  // Creates the temporary file in the target's folder.
  explicit PdfFile(std::filesystem::path target);
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Writes all of `bytes`.
  void write(std::string_view bytes);
  // Flushes the file to the disk and renames it over the target.
  void commit();

 private:
  void close_file();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace quillbay::download::process::instance
