#pragma once
#include <memory>

#include "shell/app.h"

namespace quillbay::lib {

// Builds the application on the shell and runs it; returns the exit code.
int run(int argc, char** argv, std::unique_ptr<shell::Host> host);

// The setup hook: starts usage analytics once the window exists.
void setup_app(shell::App& app);

}  // namespace quillbay::lib
