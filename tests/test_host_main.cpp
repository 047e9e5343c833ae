// The application on the loopback host, for browser tests: the same core and
// page, reached over 127.0.0.1.
#include "lib/run.h"
#include "shell/hosts/loopback_host.h"

int main(int argc, char** argv) {
  return quillbay::lib::run(argc, argv, quillbay::shell::make_loopback_host());
}
