#pragma once
// The shell's plugin "updater": the page's `check` and `download_and_install`.
// A failure reaches the page as a refusal text, never as an AppError, so the
// page only logs it and goes on starting. The download's progress reaches the
// page as the event "updater_download" (payloads in update/updater.h).
#include <memory>

#include "shell/app.h"
#include "update/updater.h"

namespace quillbay::update {

inline constexpr std::string_view progress_event = "updater_download";

class UpdaterPlugin : public shell::Plugin {
 public:
  explicit UpdaterPlugin(UpdaterSettings settings);

  std::string name() const override { return "updater"; }
  // `check` takes nothing; `download_and_install` takes {"rid"} from the
  // check's answer and answers null once the update is installed.
  std::optional<shell::Answer> call(shell::App& app, const std::string& command,
                                    const shell::Args& args) override;

 private:
  std::unique_ptr<Updater> updater_;
};

// The plugin for the running program, with the endpoint and key of the
// settings and the running version.
std::unique_ptr<UpdaterPlugin> make_updater_plugin(std::string endpoint, std::string pubkey,
                                                   std::string current_version);

}  // namespace quillbay::update
