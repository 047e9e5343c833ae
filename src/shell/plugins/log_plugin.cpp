/*
 * Ties the log's start and end to the plugin's setup and shutdown.
 */
#include "shell/plugins/log_plugin.h"

#include "log/log.h"

namespace quillbay::shell {

void LogPlugin::setup(App& app) { log::init(app.paths().log_dir); }

void LogPlugin::shutdown(App&) { log::shutdown(); }

}  // namespace quillbay::shell
