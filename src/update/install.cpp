/*
 * Replaces an executable by filling a temporary file beside it and renaming that over the target.
 * Content and mode are flushed before the rename, so that a crash cannot leave the program's name
 * on a half-written file. A step that fails before the rename throws, and TempFile's destructor
 * then removes the temporary file.
 */
#include "update/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

namespace quillbay::update {
namespace {

// The error number is passed in, so errno is read before building the text can change it.
[[noreturn]] void fail(std::string_view step, int error) {
  throw InstallError("the update could not be installed: " + std::string(step) + ": " +
                     std::strerror(error));
}

class TempFile {
 public:
  explicit TempFile(const std::filesystem::path& target) {
    // For "/opt/app/quillbay" the template is "/opt/app/.quillbay.update-XXXXXX", whose X's
    // mkostemp fills in place. The same folder is used because rename cannot cross file systems.
    path_ = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) fail("creating the new file", errno);
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!kept_) ::unlink(path_.c_str());
  }

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  void close_file() {
    // Cleared before the close, so that the destructor does not close the same number again when
    // this close fails.
    const int fd = std::exchange(fd_, -1);
    if (::close(fd) != 0) fail("closing the new file", errno);
  }
  void keep() { kept_ = true; }

 private:
  std::string path_;
  int fd_ = -1;
  bool kept_ = false;
};

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      fail("writing the new file", errno);
    }
    // write may take fewer bytes than offered: if 60 of 100 are taken, the next round offers the
    // last 40.
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Makes the rename itself durable; best effort, the file is in place already.
void sync_folder(const std::filesystem::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

void install_executable(const std::filesystem::path& target, std::string_view bytes) {
  struct stat current {};
  if (::stat(target.c_str(), &current) != 0) fail("reading the installed program", errno);
  if (!S_ISREG(current.st_mode))
    throw InstallError("the update could not be installed: not a regular file");

  TempFile temp(target);
  write_all(temp.fd(), bytes);
  // mkostemp creates the file for its owner alone. The mask drops the file-type bits, so 0100755
  // becomes 0755.
  if (::fchmod(temp.fd(), current.st_mode & 07777) != 0) fail("setting the file mode", errno);
  if (::fsync(temp.fd()) != 0) fail("flushing the new file", errno);
  temp.close_file();
  if (::rename(temp.path().c_str(), target.c_str()) != 0) fail("replacing the program", errno);
  // The temporary name has become the program, so the destructor has nothing to remove.
  temp.keep();
  sync_folder(target.parent_path());
}

std::filesystem::path running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) throw InstallError("the running program cannot be found: " + error.message());
  return path;
}

}  // namespace quillbay::update
