#pragma once
// The dialogs on Linux, with GTK 3. Each dialog is built and shown on the GUI
// thread (through the shell's one FIFO to it) without a nested main loop; the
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
  explicit GtkDialogs(ParentWindow parent) : parent_(std::move(parent)) {}

  std::optional<std::filesystem::path> pick_folder(const FolderRequest& request) override;
  bool confirm(const ConfirmRequest& request) override;

 private:
  GtkWindow* parent_window() const;

  ParentWindow parent_;
};

}  // namespace quillbay::platform::dialogs
