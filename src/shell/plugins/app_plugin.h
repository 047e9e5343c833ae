#pragma once
// The shell's application queries, answered from the compiled-in
// configuration: `version`, `name` and `identifier`, each {} -> text.
#include "shell/app.h"

namespace quillbay::shell {

class AppPlugin : public Plugin {
 public:
  std::string name() const override { return "app"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;
};

}  // namespace quillbay::shell
