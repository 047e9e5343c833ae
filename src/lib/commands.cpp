#include "lib/commands.h"

#include "abaninja/api/tenants_command.h"
#include "abaninja/commands.h"
#include "lib/relaunch.h"
#include "swidoc/commands.h"

namespace quillbay::lib {

void CommandTable::add(std::string name, Handler handler) {
  handlers_.insert_or_assign(std::move(name), std::move(handler));
}

const Handler* CommandTable::find(std::string_view name) const {
  const auto it = handlers_.find(name);
  return it == handlers_.end() ? nullptr : &it->second;
}

bool dispatch_command(const CommandTable& table, shell::App& app, shell::Invocation& invocation) {
  const Handler* handler = table.find(invocation.cmd);
  if (!handler) return false;
  app.tasks().spawn([&app, handler = *handler, invocation = std::move(invocation)]() mutable {
    shell::answer(invocation.reply, [&] {
      return handler(app, shell::Args(invocation.cmd, std::move(invocation.args)));
    });
  });
  return true;
}

void add_commands(CommandTable& table, shell::CommandList commands) {
  for (shell::Command& command : commands) {
    table.add(std::move(command.name), std::move(command.handler));
  }
}

CommandTable command_table() {
  CommandTable table;
  table.add("update_relaunch", update_relaunch);
  abaninja::register_login_commands(table);
  table.add("abaninja_tenants", abaninja::api::abaninja_tenants);
  swidoc::add_swidoc_commands(table);
  return table;
}

}  // namespace quillbay::lib
