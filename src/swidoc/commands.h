#pragma once
// The page's commands of the Swidoc account.
//   swidoc_sign_in {token} -> null, or the rejection {code}
//   swidoc_silent_sign_in -> whether a stored token was found
//   swidoc_sign_out -> null; never fails
#include "shell/commands.h"

namespace quillbay::swidoc {

shell::CommandList swidoc_commands();

}  // namespace quillbay::swidoc
