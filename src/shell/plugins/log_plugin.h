#pragma once
// The log: installed before the other plugins so that their failures reach it.
#include "shell/app.h"

namespace quillbay::shell {

class LogPlugin : public Plugin {
 public:
  std::string name() const override { return "log"; }
  PluginPhase phase() const override { return PluginPhase::Early; }
  void setup(App& app) override;
  void shutdown(App& app) override;
};

}  // namespace quillbay::shell
