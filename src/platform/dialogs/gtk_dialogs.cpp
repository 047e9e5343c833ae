/*
 * Shows GTK dialogs for a task on another thread, which waits for the answer. A heap-allocated
 * PendingAnswer joins the two sides: the waiting thread keeps its future, while the GUI thread
 * shows the dialog and ties the object to the response signal. The response handler settles the
 * answer and then lets the dialog go, whereupon the closure's release function deletes the object.
 * Settling has to come first, or the fallback would become the answer.
 */
#include "platform/dialogs/gtk_dialogs.h"

#include <gtk/gtk.h>

#include <future>
#include <memory>

namespace quillbay::platform::dialogs {
namespace {

// The answer of one dialog, owned by the dialog's signal handler: GTK frees
// it when the dialog goes, which settles an unanswered dialog with
// `fallback`, so the waiting task always wakes.
template <class T>
struct PendingAnswer {
  explicit PendingAnswer(T unanswered) : fallback(std::move(unanswered)) {}
  std::promise<T> promise;
  T fallback;
  // Setting a promise twice throws std::future_error, so the first settle or fail wins and later
  // ones do nothing. An answered dialog does reach settle twice, from its handler and from
  // release.
  bool settled = false;

  void settle(T value) {
    if (settled) return;
    settled = true;
    promise.set_value(std::move(value));
  }
  void fail(std::exception_ptr error) {
    if (settled) return;
    settled = true;
    promise.set_exception(error);
  }

  static void release(gpointer data, GClosure*) {
    auto* self = static_cast<PendingAnswer*>(data);
    self->settle(std::move(self->fallback));
    delete self;
  }
};

using FolderAnswer = PendingAnswer<std::optional<std::filesystem::path>>;
using ConfirmAnswer = PendingAnswer<bool>;

// Runs `show` on the GUI thread and waits for the answer it settles.
template <class T, class Show>
T ask_on_gui_thread(const GtkDialogs::PostToGui& post_to_gui, T fallback, Show show) {
  // The wait below would block the very loop that has to run show and deliver the response, so a
  // call from the thread that owns the default context is refused.
  if (g_main_context_is_owner(g_main_context_default())) {
    throw DialogError("a dialog was asked for on the GUI thread");
  }
  auto* pending = new PendingAnswer<T>(std::move(fallback));
  // Taken before posting, because the GUI thread may settle and delete pending before post_to_gui
  // returns.
  auto answer = pending->promise.get_future();
  post_to_gui([pending, show] {
    try {
      // Only the steps before the dialog takes `pending` can throw.
      show(pending);
    } catch (...) {
      // No signal closure holds pending yet, so it is deleted here; answer.get() rethrows the
      // exception in the waiting thread.
      pending->fail(std::current_exception());
      delete pending;
    }
  });
  return answer.get();
}

std::optional<std::filesystem::path> chosen_folder(GtkNativeDialog* chooser, gint response) {
  if (response != GTK_RESPONSE_ACCEPT) return std::nullopt;
  const std::unique_ptr<char, decltype(&g_free)> name(
      gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser)), &g_free);
  // A choice without a local path has no file name and counts as cancelled.
  if (!name) return std::nullopt;
  return std::filesystem::path(name.get());
}

// A signal handler: nothing may leave it into GTK, so a failure to take the
// chosen name (no memory) becomes the waiting call's failure.
void on_folder_response(GtkNativeDialog* chooser, gint response, gpointer data) {
  auto* pending = static_cast<FolderAnswer*>(data);
  try {
    pending->settle(chosen_folder(chooser, response));
  } catch (...) {
    pending->fail(std::current_exception());
  }
  // Drops the reference that gtk_file_chooser_native_new gave. Once the last one is gone the
  // closure is released and pending deleted, so pending must not be used after this.
  g_object_unref(chooser);
}

void on_confirm_response(GtkDialog* dialog, gint response, gpointer data) {
  // Only OK confirms: Cancel, the Escape key and closing the window arrive as other responses and
  // give false.
  static_cast<ConfirmAnswer*>(data)->settle(response == GTK_RESPONSE_OK);
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

GtkMessageType message_type(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageKind::Error:
      return GTK_MESSAGE_ERROR;
    case MessageKind::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

}  // namespace

GtkWindow* GtkDialogs::parent_window() const { return parent_ ? parent_() : nullptr; }

std::optional<std::filesystem::path> GtkDialogs::pick_folder(const FolderRequest& request) {
  return ask_on_gui_thread<std::optional<std::filesystem::path>>(
      post_to_gui_, std::nullopt, [this, request](FolderAnswer* pending) {
        GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
            request.title ? request.title->c_str() : nullptr, parent_window(),
            GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
        if (!chooser) throw DialogError("the folder picker could not be made");
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
        std::error_code ignored;
        // The error_code overload does not throw, so a missing start folder just leaves the
        // system's choice.
        if (request.start_folder && std::filesystem::is_directory(*request.start_folder, ignored)) {
          gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(chooser),
                                              request.start_folder->c_str());
        }
        g_signal_connect_data(chooser, "response", G_CALLBACK(on_folder_response), pending,
                              &FolderAnswer::release, GConnectFlags(0));
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
      });
}

bool GtkDialogs::confirm(const ConfirmRequest& request) {
  return ask_on_gui_thread<bool>(post_to_gui_, false, [this, request](ConfirmAnswer* pending) {
    // The message goes in through %s, so that a percent sign in it is shown as written and not
    // read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(
        parent_window(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
        message_type(request.kind), GTK_BUTTONS_OK_CANCEL, "%s", request.message.c_str());
    if (!dialog) throw DialogError("the confirmation could not be made");
    gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
    g_signal_connect_data(dialog, "response", G_CALLBACK(on_confirm_response), pending,
                          &ConfirmAnswer::release, GConnectFlags(0));
    gtk_widget_show(dialog);
  });
}

}  // namespace quillbay::platform::dialogs
