#pragma once
// The page's commands of the AbaNinja sign-in.
#include "lib/commands.h"

namespace quillbay::abaninja {

// abaninja_sign_in {username, password} -> "otp" | "done"
// abaninja_otp {otp} -> null
// abaninja_is_signed_in -> boolean
void register_login_commands(lib::CommandTable& table);

}  // namespace quillbay::abaninja
