/*
 * Archives one file: it is read whole into memory, joined with its metadata into a request body
 * and sent with the current token. Each step throws on failure, so nothing is sent unless the ones
 * before it succeeded.
 */
#include "swidoc/upload.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "domain/app_error.h"
#include "swidoc/client/metadata.h"

namespace quillbay::swidoc {
namespace {

// The whole file; std::system_error (without the path) when it cannot be
// opened or read.
std::string read_whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "open");
  std::string bytes;
  char buffer[64 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal may interrupt the read before any byte arrives; that is no failure, so the read is
    // repeated.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, because close may overwrite errno.
      const int error = errno;
      ::close(fd);
      throw std::system_error(error, std::generic_category(), "read");
    }
    if (n == 0) break;
    // A read may return fewer bytes than the buffer holds, so only the n bytes it delivered are
    // appended.
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return bytes;
}

}  // namespace

client::UploadOutcome upload_document(const SwidocState& state,
                                      const domain::DownloadConfig& config,
                                      const domain::Document& document, const std::string& path,
                                      std::string_view folder,
                                      std::optional<net::TransferAbort> abort) {
  if (config.swidoc == domain::SwidocMode::Off) {
    throw new_app_error("swidoc/upload-failed", "the download does not archive in Swidoc");
  }
  const std::string bytes =
      or_app_error("swidoc/file-not-found", [&] { return read_whole_file(path); });
  const auto metadata = client::upload_metadata(config, document, folder);
  std::string body = client::upload_body(bytes, metadata);

  // Taken as late as possible: a sign-in or sign-out that happened while the file was read still
  // counts.
  const auto token = state.current_token();
  if (!token) throw new_app_error("swidoc/token-required", "Swidoc Token is not available");
  return client::send_upload(state.http(), state.api_base(), *token, std::move(body),
                             std::move(abort));
}

}  // namespace quillbay::swidoc
