#pragma once
// The page's commands of the Swidoc account.
#include <nlohmann/json.hpp>

#include "lib/commands.h"
#include "shell/app.h"

namespace quillbay::swidoc {

// {token} -> null, or the rejection {code}.
nlohmann::json swidoc_sign_in(shell::App& app, const shell::Args& args);
// -> whether a stored token was found.
nlohmann::json swidoc_silent_sign_in(shell::App& app, const shell::Args& args);
// -> null; never fails.
nlohmann::json swidoc_sign_out(shell::App& app, const shell::Args& args);

void add_swidoc_commands(lib::CommandTable& table);

}  // namespace quillbay::swidoc
