#pragma once
// A test host: serves the same page files and carries the same envelope on
// 127.0.0.1 only (calls as POST /ipc, events as server-sent events on
// /events), guarded by a random token in the page's URL. Never part of the
// product binary.
#include <memory>

#include "shell/app.h"

namespace quillbay::shell {

// Prints "listening http://127.0.0.1:PORT/?token=..." once it serves.
std::unique_ptr<Host> make_loopback_host();

}  // namespace quillbay::shell
