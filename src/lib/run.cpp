#include "lib/run.h"

#include <iostream>

#include "abaninja/login/abaninja_state.h"
#include "download/commands.h"
#include "download/download_state.h"
#include "lib/commands.h"
#include "lib/configuration.h"
#include "log/posthog/analytics.h"
#include "shell/plugins/app_plugin.h"
#include "shell/plugins/dialog_plugin.h"
#include "shell/plugins/event_plugin.h"
#include "shell/plugins/fs_plugin.h"
#include "shell/plugins/log_plugin.h"
#include "shell/plugins/notification_plugin.h"
#include "shell/plugins/opener_plugin.h"
#include "shell/plugins/path_plugin.h"
#include "shell/plugins/single_instance.h"
#include "shell/plugins/sql_plugin.h"
#include "sqlite/schema.h"
#include "swidoc/swidoc_state.h"
#include "update/updater_plugin.h"

namespace quillbay::lib {

void setup_app(shell::App&) { analytics::init_analytics(); }

int run(int argc, char** argv, std::unique_ptr<shell::Host> host) {
  Settings settings;
  try {
    settings = load_settings();
  } catch (const SettingsError& error) {
    std::cerr << "Quillbay cannot start: " << error.what() << std::endl;
    return 2;
  }
  const std::vector<std::string> args(argv, argv + argc);
  auto commands = std::make_shared<CommandTable>(command_table());
  const download::DownloadSettings download_settings{std::string(database_connection), {}};
  add_commands(*commands, download::download_commands(download_settings));
  shell::AppConfig config = app_config(settings);
  shell::PlatformLayers platform;
  try {
    platform = host->platform(config);
  } catch (const std::exception& error) {
    std::cerr << "Quillbay cannot start: " << error.what() << std::endl;
    return 2;
  }

  shell::Builder builder;
  builder.plugin(std::make_unique<shell::SqlPlugin>(std::string(database_connection),
                                                    sqlite::app_migrations()))
      .plugin(update::make_updater_plugin(settings.update_endpoint, settings.update_pubkey))
      .plugin(std::make_unique<shell::FsPlugin>())
      .plugin(std::make_unique<shell::DialogPlugin>(platform.dialogs))
      .plugin(std::make_unique<shell::LogPlugin>())
      .plugin(std::make_unique<shell::NotificationPlugin>(platform.notifier))
      .plugin(std::make_unique<shell::SingleInstancePlugin>(
          args, [](shell::App&, const shell::SecondStart&) {
            // A second start brings nothing for the running instance to do.
          }))
      .plugin(std::make_unique<shell::OpenerPlugin>(platform.opener))
      .plugin(std::make_unique<shell::PathPlugin>())
      .plugin(std::make_unique<shell::EventPlugin>())
      .plugin(std::make_unique<shell::AppPlugin>())
      .invoke_handler([commands](shell::App& app, shell::Invocation& invocation) {
        return dispatch_command(*commands, app, invocation);
      })
      .setup([download_settings](shell::App& app) {
        setup_app(app);
        download::cancel_interrupted_downloads(app, download_settings);
      });
  builder.manage(std::make_shared<shell::Mutexed<abaninja::AbaninjaState>>(
      abaninja::login::login_settings(settings)));
  builder.manage(std::make_shared<swidoc::SwidocState>(swidoc::new_swidoc_state(settings)));
  builder.manage(std::make_shared<shell::Mutexed<download::DownloadState>>());
  return builder.run(std::move(config), std::move(host), argv);
}

}  // namespace quillbay::lib
