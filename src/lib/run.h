#pragma once
// The composition root: reads the settings, registers the shell's plugins, the
// state objects and every feature's commands, then hands the main thread to
// the shell's loop. Settings that are refused, or a host without its platform
// layers, end the start with a message and exit code 2.
#include <memory>

#include "abaninja/login/login_settings.h"
#include "analytics/analytics.h"
#include "lib/settings.h"
#include "shell/app.h"

namespace quillbay::lib {

// Builds the application on the shell and runs it; returns the exit code.
int run(int argc, char** argv, std::unique_ptr<shell::Host> host);

// Each feature's share of the settings.
abaninja::login::LoginSettings abaninja_login_settings(const Settings& settings);
analytics::AnalyticsOptions analytics_options(const Settings& settings);

}  // namespace quillbay::lib
