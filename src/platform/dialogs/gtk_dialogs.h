#pragma once
// The dialogs on Linux, with GTK 3. Each dialog is built and shown on the GUI
// thread (through the host's one FIFO to it) without a nested main loop; the
// calling task waits for the answer. Dialogs are modal to the main window
// when there is one.
#include <functional>

#include "platform/dialogs/dialogs.h"

typedef struct _GtkWindow GtkWindow;

namespace quillbay::platform::dialogs {

class GtkDialogs : public Dialogs {
 public:
  // Asked on the GUI thread for the window to be modal to; null for none.
  using ParentWindow = std::function<GtkWindow*()>;
  // Hands work to the GUI thread, after every piece of work handed before it.
  using PostToGui = std::function<void(std::function<void()>)>;
  GtkDialogs(ParentWindow parent, PostToGui post_to_gui)
      : parent_(std::move(parent)), post_to_gui_(std::move(post_to_gui)) {}

  std::optional<std::filesystem::path> pick_folder(const FolderRequest& request) override;
  bool confirm(const ConfirmRequest& request) override;

 private:
  GtkWindow* parent_window() const;

  ParentWindow parent_;
  PostToGui post_to_gui_;
};

}  // namespace quillbay::platform::dialogs
