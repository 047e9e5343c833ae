#pragma once
// The one FIFO from any thread to the GUI thread: replies and events reach
// the page in the order in which they were made.
#include <functional>

namespace quillbay::shell {

// Runs `work` on the thread of the default GLib main context, after every
// piece of work posted before it.
void post_to_main(std::function<void()> work);

}  // namespace quillbay::shell
