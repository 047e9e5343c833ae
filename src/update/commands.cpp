/*
 * Closes an installed update with a single command whose order matters: the event is captured
 * first and the restart requested last.
 */
#include "update/commands.h"

#include <chrono>
#include <thread>

#include "analytics/analytics.h"
#include "shell/app.h"

namespace quillbay::update {
namespace {

shell::Outgoing update_relaunch(shell::App& app, const shell::Args& args) {
  const std::string new_version = args.text("newVersion");
  const std::string old_version = args.text("oldVersion");
  analytics::capture_app_updated("Application Updated", new_version, old_version);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  app.request_restart();
  // Thrown instead of returning nullptr, which would answer the page's call.
  throw shell::NoReply{};
}

}  // namespace

shell::CommandList update_commands() { return {{"update_relaunch", update_relaunch}}; }

}  // namespace quillbay::update
