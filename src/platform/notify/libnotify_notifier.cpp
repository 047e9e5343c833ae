/*
 * Sends notifications through libnotify, which is set up on the first notification and not at
 * construction. One mutex covers setup, sending and the teardown in the destructor. Either failure
 * gives a warning in the log and a false result.
 */
#include "platform/notify/libnotify_notifier.h"

#include <libnotify/notify.h>

#include "log/log.h"

namespace quillbay::platform::notify {
namespace {

constexpr const char* log_target = "quillbay::platform";

// The service's own text may quote the notification: only the error's kind
// is logged.
std::string error_kind(const GError* error) {
  if (!error) return "unknown error";
  return std::string(g_quark_to_string(error->domain)) + " " + std::to_string(error->code);
}

}  // namespace

LibnotifyNotifier::~LibnotifyNotifier() {
  std::lock_guard lock(mutex_);
  if (initialised_) notify_uninit();
}

bool LibnotifyNotifier::notify(const Notification& notification) {
  std::lock_guard lock(mutex_);
  // A failed setup leaves the flag false, so the next notification tries again.
  if (!initialised_) initialised_ = notify_init(app_name_.c_str());
  if (!initialised_) {
    log::warn(log_target, "the notification service could not be set up");
    return false;
  }
  NotifyNotification* shown =
      notify_notification_new(notification.title.c_str(), notification.body.c_str(), nullptr);
  GError* error = nullptr;
  const bool ok = notify_notification_show(shown, &error);
  // The show call has finished by now, so our reference is dropped whether it succeeded or not.
  g_object_unref(shown);
  if (!ok) {
    log::warn(log_target, "the notification could not be shown (" + error_kind(error) + ")");
    g_clear_error(&error);
  }
  return ok;
}

}  // namespace quillbay::platform::notify
