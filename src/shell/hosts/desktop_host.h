#pragma once
// The product's host: one GTK window `main` with a WebKitGTK view that loads
// the compiled-in page from the quillbay:// scheme.
#include <memory>

#include "shell/app.h"

namespace quillbay::shell {

std::unique_ptr<Host> make_desktop_host();

}  // namespace quillbay::shell
