#pragma once
// A page command as a feature offers it: its exact name and its handler. The
// handler runs on a task thread of its own and answers with the reply value,
// or throws an AppError (the page gets {code}) or a Refusal (a text).
//
// The reply type is fixed at compile time: a handler that returns anything
// but Outgoing (a plain, key-sorted JSON value, say) does not compile, so a
// record's key order cannot be lost on its way to the page.
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/args.h"
#include "shell/ipc.h"

namespace quillbay::shell {

class App;

using CommandHandler = std::function<Outgoing(App&, const Args&)>;

struct Command {
  template <class F>
  requires std::is_same_v<std::invoke_result_t<F&, App&, const Args&>, Outgoing> Command(
      std::string command_name, F command_handler)
      : name(std::move(command_name)), handler(std::move(command_handler)) {}

  std::string name;
  CommandHandler handler;
};

using CommandList = std::vector<Command>;

}  // namespace quillbay::shell
