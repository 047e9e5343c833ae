#pragma once
// The shell's event facility. The hosts push every event of the core to
// every page already, and the page's bridge hands each event to its own
// handlers, so listening needs nothing of the shell: these commands only
// check the event's name and acknowledge.
//
//   listen   {event: text, target?: any, handler?: any}  -> a listener id (integer)
//   unlisten {event: text, eventId: integer}              -> null
//
// An event name is non-empty and made of letters, digits, "-", "/", ":" and "_".
#include <atomic>

#include "shell/app.h"

namespace quillbay::shell {

class EventPlugin : public Plugin {
 public:
  std::string name() const override { return "event"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;

 private:
  std::atomic<std::uint32_t> last_id_{0};
};

}  // namespace quillbay::shell
