#pragma once
// The command with which the page fills its tenant choice.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "abaninja/login/abaninja_state.h"
#include "shell/app.h"
#include "shell/state.h"

namespace quillbay::abaninja::api {

// abaninja_tenants {withLogos: text or null} -> [TenantInfo]. Holds the
// AbaNinja state's lock until it has its answer, across both requests of ".".
nlohmann::json abaninja_tenants(shell::App& app, const shell::Args& args);

// The command's work on the state; throws AppError abaninja/login-required
// while not signed in.
nlohmann::ordered_json tenants_of_signed_in(shell::Mutexed<AbaninjaState>& state,
                                            const std::optional<std::string>& with_logos);

}  // namespace quillbay::abaninja::api
