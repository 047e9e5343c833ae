#pragma once
// A notifier without a desktop, for the loopback test host: every
// notification is recorded as {"call":"notify","title":...,"body":...}.
#include <functional>
#include <nlohmann/json.hpp>

#include "platform/notify/notifier.h"

namespace quillbay::platform::notify {

class RecordingNotifier : public Notifier {
 public:
  using Record = std::function<void(const nlohmann::json&)>;
  explicit RecordingNotifier(Record record) : record_(std::move(record)) {}

  bool notify(const Notification& notification) override {
    record_({{"call", "notify"}, {"title", notification.title}, {"body", notification.body}});
    return true;
  }

 private:
  Record record_;
};

}  // namespace quillbay::platform::notify
