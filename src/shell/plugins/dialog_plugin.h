#pragma once
// The dialog facility: a folder picker and a confirmation, over the host's
// dialogs. Without them (a host that has none) its commands are not offered.
//
//   open    {options?: {multiple?: false, directory: true, title?: text,
//            defaultPath?: absolute path}}  -> the chosen folder, or null
//   confirm {message: text, title?: text (the product name),
//            kind?: "info" | "warning" | "error" ("info")}  -> boolean
//
// Any other option, or another value of `multiple` or `directory`, is refused.
#include <memory>

#include "platform/dialogs/dialogs.h"
#include "shell/app.h"

namespace quillbay::shell {

class DialogPlugin : public Plugin {
 public:
  explicit DialogPlugin(std::shared_ptr<platform::dialogs::Dialogs> dialogs)
      : dialogs_(std::move(dialogs)) {}

  std::string name() const override { return "dialog"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;

 private:
  nlohmann::json open(const Args& args);
  nlohmann::json confirm(App& app, const Args& args);

  std::shared_ptr<platform::dialogs::Dialogs> dialogs_;
};

}  // namespace quillbay::shell
