/*
 * Answers the permission queries with constants and passes notify's checked options to notifier_.
 * Without a notifier even the permission queries give nullopt, so that test comes first.
 */
#include "shell/plugins/notification_plugin.h"

#include "shell/plugins/options.h"

namespace quillbay::shell {

std::optional<Answer> NotificationPlugin::call(App&, const std::string& command, const Args& args) {
  if (!notifier_) return std::nullopt;
  if (command == "is_permission_granted") return true;
  if (command == "request_permission") return "granted";
  if (command == "notify") return notify(args);
  return std::nullopt;
}

nlohmann::json NotificationPlugin::notify(const Args& args) {
  const Args options = option_args(args, "options", {"title", "body"});
  platform::notify::Notification notification;
  notification.title = options.text("title");
  // text() yields the title, and emptiness is checked separately; a missing body simply becomes
  // empty text.
  if (notification.title.empty()) throw options.refusal("title", "a notification needs a title");
  notification.body = options.optional_text("body").value_or("");
  notifier_->notify(notification);
  return nullptr;
}

}  // namespace quillbay::shell
