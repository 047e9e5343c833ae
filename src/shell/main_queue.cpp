#include "shell/main_queue.h"

#include <glib.h>

#include <memory>

namespace quillbay::shell {

void post_to_main(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  // One priority for every post keeps the idle queue first-in, first-out.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()>*>(data));
        try {
          (*owned)();
        } catch (...) {
          // Nothing may cross into GLib's C frames.
        }
        return G_SOURCE_REMOVE;
      },
      boxed, nullptr);
}

}  // namespace quillbay::shell
