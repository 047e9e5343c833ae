#include "shell/plugins/log_plugin.h"

#include "log/log.h"

namespace quillbay::shell {

void LogPlugin::setup(App& app) {
  // The log names tenants and documents: for this user's eyes only.
  make_private_folder(app.paths().log_dir);
  make_private_file(app.paths().log_dir / log::file_name,
                    "the log file " + std::string(log::file_name));
  log::init(app.paths().log_dir);
}

void LogPlugin::shutdown(App&) { log::shutdown(); }

}  // namespace quillbay::shell
