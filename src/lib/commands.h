#pragma once
// The command table of the application: every feature's commands, assembled
// here and handed to the shell, which runs each call on a task thread.
#include "download/commands.h"
#include "shell/commands.h"

namespace quillbay::lib {

// Every command of the application.
shell::CommandList command_table(const download::DownloadSettings& download_settings);

}  // namespace quillbay::lib
