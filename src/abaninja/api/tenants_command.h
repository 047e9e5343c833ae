#pragma once
// The work of the command with which the page fills its tenant choice.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "abaninja/login/abaninja_state.h"
#include "shell/state.h"

namespace quillbay::abaninja::api {

// [TenantInfo] of the signed-in user; holds the state's lock until it has
// its answer. Throws AppError abaninja/login-required while not signed in.
nlohmann::ordered_json tenants_of_signed_in(shell::Mutexed<AbaninjaState>& state,
                                            const std::optional<std::string>& with_logos);

}  // namespace quillbay::abaninja::api
