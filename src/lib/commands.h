#pragma once
// The command table: the page calls a command by its exact name; each runs
// on a task thread of its own and answers with a value or an AppError.
#include <functional>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "shell/app.h"
#include "shell/commands.h"

namespace quillbay::lib {

// The result keeps its key order on the way to the page.
using Handler = std::function<shell::Outgoing(shell::App&, const shell::Args&)>;

class CommandTable {
 public:
  void add(std::string name, Handler handler);
  const Handler* find(std::string_view name) const;

 private:
  std::map<std::string, Handler, std::less<>> handlers_;
};

// Starts the named command's task and reports it handled; false for a name
// that is not in the table.
bool dispatch_command(const CommandTable& table, shell::App& app, shell::Invocation& invocation);

// Every command of the application.
CommandTable command_table();

// Adds a feature's commands to the table.
void add_commands(CommandTable& table, shell::CommandList commands);

}  // namespace quillbay::lib
