#pragma once
// The page's commands of the update: after an update is installed,
// update_relaunch {newVersion, oldVersion} reports it, gives the event time
// to leave, then restarts so that the new version runs. The call never
// settles.
#include "shell/commands.h"

namespace quillbay::update {

shell::CommandList update_commands();

}  // namespace quillbay::update
