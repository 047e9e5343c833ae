/*
 * Matches the command against three configuration fields without reading the arguments; another
 * name gives nullopt rather than an error.
 */
#include "shell/plugins/app_plugin.h"

namespace quillbay::shell {

std::optional<Answer> AppPlugin::call(App& app, const std::string& command, const Args&) {
  if (command == "version") return app.config().version;
  if (command == "name") return app.config().product_name;
  if (command == "identifier") return app.config().identifier;
  return std::nullopt;
}

}  // namespace quillbay::shell
