/*
 * Starts the application with the desktop host and returns its exit code.
 */
#include "lib/run.h"
#include "shell/hosts/desktop_host.h"

int main(int argc, char** argv) {
  return quillbay::lib::run(argc, argv, quillbay::shell::make_desktop_host());
}
