#pragma once
// The page's commands of AbaNinja: the sign-in and the tenant list.
//   abaninja_sign_in {username, password} -> "otp" | "done"
//   abaninja_otp {otp} -> null
//   abaninja_is_signed_in -> boolean
//   abaninja_tenants {withLogos: text or null} -> [TenantInfo]; holds the
//     AbaNinja state's lock until it has its answer, across both requests.
#include "shell/commands.h"

namespace quillbay::abaninja {

shell::CommandList abaninja_commands();

}  // namespace quillbay::abaninja
