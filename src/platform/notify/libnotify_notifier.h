#pragma once
// Notifications on Linux through libnotify (the desktop's notification
// service on the session bus). A notification that cannot be shown is logged
// with its error kind and otherwise ignored.
#include <mutex>
#include <string>

#include "platform/notify/notifier.h"

namespace quillbay::platform::notify {

class LibnotifyNotifier : public Notifier {
 public:
  // `app_name`: the sender the notification service shows.
  explicit LibnotifyNotifier(std::string app_name) : app_name_(std::move(app_name)) {}
  ~LibnotifyNotifier() override;

  bool notify(const Notification& notification) override;

 private:
  // libnotify keeps global state and is not made for several threads at once.
  std::mutex mutex_;
  std::string app_name_;
  bool initialised_ = false;
};

}  // namespace quillbay::platform::notify
