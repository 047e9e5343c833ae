#include "download/process/instance/pdf_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

namespace quillbay::download::process::instance {
namespace {

[[noreturn]] void throw_os_error(int error, const char* operation) {
  throw std::system_error(error, std::generic_category(), operation);
}

// O_EXCL: a FIFO, a link or a file found at the name is never opened.
int create_new(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
}

// Moves the file onto the target, first without replacing anything, so that
// a new target costs no look-up of its own. False when the target exists.
bool rename_if_free(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
    return true;
  }
  if (errno == EEXIST) return false;
  // A file system without the flag: ask for the entry instead.
  if (errno != EINVAL && errno != ENOSYS) throw_os_error(errno, "rename");
  struct stat entry {};
  if (::lstat(to.c_str(), &entry) == 0) return false;
  if (std::rename(from.c_str(), to.c_str()) != 0) throw_os_error(errno, "rename");
  return true;
}

}  // namespace

PdfFile::PdfFile(std::filesystem::path target, std::filesystem::path temporary)
    : target_(std::move(target)), temporary_(std::move(temporary)) {
  fd_ = create_new(temporary_);
  if (fd_ < 0 && errno == EEXIST) {
    if (::unlink(temporary_.c_str()) != 0) throw_os_error(errno, "unlink");
    fd_ = create_new(temporary_);
  }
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

void PdfFile::commit(const std::function<void()>& on_replacing) {
  if (::fdatasync(fd_) != 0) throw_os_error(errno, "fdatasync");
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) throw_os_error(errno, "close");
  if (!rename_if_free(temporary_, target_)) {
    on_replacing();
    if (std::rename(temporary_.c_str(), target_.c_str()) != 0) throw_os_error(errno, "rename");
  }
  committed_ = true;
}

void PdfFile::close_file() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace quillbay::download::process::instance
