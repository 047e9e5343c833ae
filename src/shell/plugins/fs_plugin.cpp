/*
 * Throws a Refusal that names the command, without reading the arguments.
 */
#include "shell/plugins/fs_plugin.h"

namespace quillbay::shell {

std::optional<Answer> FsPlugin::call(App&, const std::string& command, const Args&) {
  throw Refusal("fs." + command + " forbidden: the file system scope allows no path");
}

}  // namespace quillbay::shell
