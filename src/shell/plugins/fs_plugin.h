#pragma once
// The file-system facility. Its scope allows no path (and denies none), so
// every command the page may call is refused, whatever its arguments: the
// page reaches files only through the core's commands and the opener.
#include "shell/app.h"

namespace quillbay::shell {

class FsPlugin : public Plugin {
 public:
  std::string name() const override { return "fs"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;
};

}  // namespace quillbay::shell
