#include "update/updater_plugin.h"

#include "update/install.h"

namespace quillbay::update {

UpdaterPlugin::UpdaterPlugin(UpdaterSettings settings)
    : updater_(std::make_unique<Updater>(std::move(settings))) {}

std::optional<shell::Answer> UpdaterPlugin::call(shell::App& app, const std::string& command,
                                                 const shell::Args& args) {
  try {
    if (command == "check") return updater_->check();
    if (command == "download_and_install") {
      const std::uint32_t rid = args.u32("rid");
      updater_->download_and_install(rid, [&app](const nlohmann::json& payload) {
        app.emit(std::string(progress_event), payload);
      });
      return nullptr;
    }
  } catch (const UpdateRefused& refused) {
    throw shell::Refusal(refused.what());
  }
  return std::nullopt;
}

std::unique_ptr<UpdaterPlugin> make_updater_plugin(std::string endpoint, std::string pubkey,
                                                   std::string current_version) {
  // Resolved at start: once an update is installed the path names the new file.
  std::filesystem::path executable;
  try {
    executable = running_executable();
  } catch (const InstallError&) {
    // Without it an install fails with its own refusal; the check still works.
  }
  return std::make_unique<UpdaterPlugin>(UpdaterSettings{
      std::move(endpoint), std::move(pubkey), std::move(current_version), std::move(executable)});
}

}  // namespace quillbay::update
