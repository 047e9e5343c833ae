#pragma once
// The opener on Linux: default applications through GIO, and the file
// manager through the org.freedesktop.FileManager1 D-Bus interface, with the
// containing folder opened instead when no file manager answers. Nothing
// goes through a shell: URIs are handed to GIO and D-Bus as data.
#include <functional>
#include <optional>
#include <string>

#include "platform/opener/opener.h"

namespace quillbay::platform::opener {

// Starts the user's default application for `uri`; throws OpenerError.
void launch_default_for_uri(const std::string& uri);

class GioOpener : public Opener {
 public:
  using Launcher = std::function<void(const std::string& uri)>;

  // `bus_address`: the D-Bus address of the session bus to use; none for the
  // user's own session bus.
  explicit GioOpener(Launcher launcher = launch_default_for_uri,
                     std::optional<std::string> bus_address = {});

  void open_url(const std::string& url) override;
  void open_file(const std::filesystem::path& file) override;
  void reveal(const std::vector<std::filesystem::path>& items) override;

 private:
  bool show_items(const std::vector<std::string>& uris) const;

  Launcher launcher_;
  std::optional<std::string> bus_address_;
};

// The file:// URI of an absolute path, percent-encoded as URIs require.
std::string file_uri(const std::filesystem::path& path);

}  // namespace quillbay::platform::opener
