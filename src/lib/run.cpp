#include "lib/run.h"

#include <iostream>

#include "abaninja/login/abaninja_state.h"
#include "download/commands.h"
#include "download/download_state.h"
#include "lib/commands.h"
#include "lib/configuration.h"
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

abaninja::login::LoginSettings abaninja_login_settings(const Settings& settings) {
  abaninja::login::LoginSettings login;
  login.idp_base = settings.abaninja_idp_base;
  login.web_base = settings.abaninja_web_base;
  login.api_base = settings.abaninja_api_base;
  return login;
}

analytics::AnalyticsOptions analytics_options(const Settings& settings) {
  analytics::AnalyticsOptions options;
  options.endpoint = settings.analytics_endpoint;
  options.api_key = settings.analytics_key;
  options.app_name = product_name;
  options.app_version = version;
  return options;
}

int run(int argc, char** argv, std::unique_ptr<shell::Host> host) {
  Settings settings;
  try {
    settings = load_settings();
  } catch (const SettingsError& error) {
    std::cerr << "Quillbay cannot start: " << error.what() << std::endl;
    return 2;
  }
  const std::vector<std::string> args(argv, argv + argc);
  download::DownloadSettings download_settings;
  download_settings.database_connection = std::string(database_connection);
  shell::AppConfig config = app_config(settings);
  shell::PlatformLayers platform;
  try {
    platform = host->platform(config);
    if (!platform.credentials) throw std::logic_error("the host offers no credential store");
  } catch (const std::exception& error) {
    std::cerr << "Quillbay cannot start: " << error.what() << std::endl;
    return 2;
  }

  shell::Builder builder;
  builder
      .plugin(std::make_unique<shell::SqlPlugin>(std::string(database_connection),
                                                 sqlite::app_migrations()))
      .plugin(update::make_updater_plugin(settings.update_endpoint, settings.update_pubkey,
                                          std::string(version)))
      .plugin(std::make_unique<shell::FsPlugin>())
      .plugin(std::make_unique<shell::DialogPlugin>(platform.dialogs))
      .plugin(std::make_unique<shell::LogPlugin>())
      .plugin(std::make_unique<shell::NotificationPlugin>(platform.notifier))
      .plugin(
          std::make_unique<shell::SingleInstancePlugin>(args,
                                                        [](shell::App&, const shell::SecondStart&) {
                                                          // A second start brings nothing for the
                                                          // running instance to do.
                                                        }))
      .plugin(std::make_unique<shell::OpenerPlugin>(platform.opener))
      .plugin(std::make_unique<shell::PathPlugin>())
      .plugin(std::make_unique<shell::EventPlugin>())
      .plugin(std::make_unique<shell::AppPlugin>())
      .commands(command_table(download_settings))
      .setup([options = analytics_options(settings), download_settings](shell::App& app) {
        // Once the window exists.
        analytics::init_analytics(options);
        download::cancel_interrupted_downloads(app, download_settings);
      })
      .teardown(download::end_running_job);
  builder.manage(
      std::make_shared<shell::Mutexed<abaninja::AbaninjaState>>(abaninja_login_settings(settings)));
  builder.manage(std::make_shared<swidoc::SwidocState>(
      settings.swidoc_base,
      platform.credentials(swidoc::swidoc_credential_entry(identifier, product_name))));
  builder.manage(std::make_shared<shell::Mutexed<download::DownloadState>>());
  return builder.run(std::move(config), std::move(host), argv);
}

}  // namespace quillbay::lib
