#pragma once
// The opener facility, over the host's opener, with the page's scope:
//
//   open_url {url: text, with?: null}  -> null
//     only "mailto:…", "tel:…", "http://…" and "https://…" (an http(s) URL
//     needs a host). The scheme is matched regardless of case, as URLs
//     define it, and handed on in lower case; a URL with white space or
//     control characters is refused.
//   open_path {path: text, with?: null}  -> null
//     only an absolute path without "." or ".." segments whose name ends in
//     ".pdf" (lower case, as the application writes its files) and that is an
//     existing regular file. A symbolic link counts by its target, which must
//     also be a regular file named "….pdf"; the target is what is opened.
//   reveal_item_in_dir {paths: text or non-empty list of texts}  -> null
//     each an absolute path without "." or ".." segments of an existing item.
//
// Choosing the application (`with`) is not offered. A refusal never names the
// URL or path. Without an opener (a host that has none) the commands are not
// offered.
#include <memory>

#include "platform/opener/opener.h"
#include "shell/app.h"

namespace quillbay::shell {

class OpenerPlugin : public Plugin {
 public:
  explicit OpenerPlugin(std::shared_ptr<platform::opener::Opener> opener)
      : opener_(std::move(opener)) {}

  std::string name() const override { return "opener"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;

 private:
  void open_url(const Args& args);
  void open_path(const Args& args);
  void reveal(const Args& args);

  std::shared_ptr<platform::opener::Opener> opener_;
};

}  // namespace quillbay::shell
