#pragma once
// After an update is installed: report it, give the event time to leave,
// then restart so that the new version runs. The call never settles.
#include <nlohmann/json.hpp>

#include "shell/app.h"

namespace quillbay::lib {

nlohmann::json update_relaunch(shell::App& app, const shell::Args& args);

}  // namespace quillbay::lib
