#include "lib/relaunch.h"

#include <chrono>
#include <thread>

#include "log/posthog/analytics.h"

namespace quillbay::lib {

nlohmann::json update_relaunch(shell::App& app, const shell::Args& args) {
  const std::string new_version = args.text("newVersion");
  const std::string old_version = args.text("oldVersion");
  analytics::capture_app_updated("Application Updated", new_version, old_version);
  std::this_thread::sleep_for(std::chrono::seconds(3));
  app.request_restart();
  throw shell::NoReply{};
}

}  // namespace quillbay::lib
