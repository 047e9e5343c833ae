#pragma once
// System notifications, best effort: a notification that cannot be shown is
// logged and otherwise ignored. One interface, one implementation per system
// beside it.
#include <string>

namespace quillbay::platform::notify {

struct Notification {
  std::string title;
  std::string body;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  // Any thread. True when the system took the notification; never throws.
  virtual bool notify(const Notification& notification) = 0;
};

}  // namespace quillbay::platform::notify
