#pragma once
// The notification facility, over the host's notifier. The desktop shows
// notifications without asking, so permission is always granted. Without a
// notifier (a host that has none) its commands are not offered.
//
//   is_permission_granted {}  -> true
//   request_permission    {}  -> "granted"
//   notify {options: {title: text (not empty), body?: text}}  -> null
//
// Showing is best effort: a notification the system does not take is logged
// and the call still succeeds. Any other option is refused.
#include <memory>

#include "platform/notify/notifier.h"
#include "shell/app.h"

namespace quillbay::shell {

class NotificationPlugin : public Plugin {
 public:
  explicit NotificationPlugin(std::shared_ptr<platform::notify::Notifier> notifier)
      : notifier_(std::move(notifier)) {}

  std::string name() const override { return "notification"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;

 private:
  nlohmann::json notify(const Args& args);

  std::shared_ptr<platform::notify::Notifier> notifier_;
};

}  // namespace quillbay::shell
