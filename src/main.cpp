#include <algorithm>
#include <string_view>

#include "lib/run.h"
#include "shell/hosts/desktop_host.h"

int main(int argc, char** argv) {
  const bool automation = std::any_of(argv + 1, argv + argc, [](const char* arg) {
    return std::string_view(arg) == "--automation";
  });
  return quillbay::lib::run(argc, argv, quillbay::shell::make_desktop_host(automation));
}
