#pragma once
// A PDF being written: the bytes go to a temporary file beside the target,
// which replaces the target only once it is complete and flushed. Dropped
// before that, the temporary file is removed and the target stays as it was.
// The temporary file is always a new file: no entry found at its name is
// opened, followed or waited on. Any thread, one writer per temporary name.
// Failures are std::system_error holding the OS error only, never the path.
#include <filesystem>
#include <functional>
#include <string_view>

namespace quillbay::download::process::instance {

class PdfFile {
 public:
  // Creates `temporary` (in the target's folder) anew; what an ended process
  // left at that name is removed first.
  PdfFile(std::filesystem::path target, std::filesystem::path temporary);
  ~PdfFile();
  PdfFile(const PdfFile&) = delete;
  PdfFile& operator=(const PdfFile&) = delete;

  // Writes all of `bytes`.
  void write(std::string_view bytes);
  // Flushes the file to the disk and renames it over the target;
  // `on_replacing` runs first when an entry exists at the target.
  void commit(const std::function<void()>& on_replacing);

 private:
  void close_file();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace quillbay::download::process::instance
