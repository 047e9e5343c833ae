#pragma once
// The product's host: one GTK window `main` with a WebKitGTK view that loads
// the compiled-in page from the quillbay:// scheme. With `automation`, a
// WebDriver session may drive that view; otherwise automation stays refused.
#include <memory>

#include "shell/app.h"

namespace quillbay::shell {

std::unique_ptr<Host> make_desktop_host(bool automation = false);

}  // namespace quillbay::shell
