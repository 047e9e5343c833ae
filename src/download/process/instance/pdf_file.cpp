#include "download/process/instance/pdf_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quillbay::download::process::instance {
namespace {

[[noreturn]] void throw_os_error(int error, const char* operation) {
  throw std::system_error(error, std::generic_category(), operation);
}

// Hidden, and one name per target: a job writes one target at a time, and
// what an ended process left behind is taken over by the next write.
std::filesystem::path temporary_beside(const std::filesystem::path& target) {
  return target.parent_path() / ("." + target.filename().string() + ".part");
}

}  // namespace

PdfFile::PdfFile(std::filesystem::path target)
    : target_(std::move(target)), temporary_(temporary_beside(target_)) {
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) throw_os_error(errno, "open");
}

PdfFile::~PdfFile() {
  if (committed_) return;
  close_file();
  ::unlink(temporary_.c_str());
}

void PdfFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) throw_os_error(errno, "write");
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

void PdfFile::commit() {
  if (::fdatasync(fd_) != 0) throw_os_error(errno, "fdatasync");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw_os_error(errno, "close");
  if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw_os_error(errno, "rename");
  committed_ = true;
}

void PdfFile::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quillbay::download::process::instance
