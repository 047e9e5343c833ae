#pragma once
// The system's dialogs as the page needs them: a folder picker and a
// confirmation. One interface, one implementation per system beside it.
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace quillbay::platform::dialogs {

// A dialog that could not be shown. The text is our own, never the input.
class DialogError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FolderRequest {
  std::optional<std::string> title;
  // The folder the picker starts in; the system's choice when none.
  std::optional<std::filesystem::path> start_folder;
};

enum class MessageKind { Info, Warning, Error };

struct ConfirmRequest {
  std::string message;
  std::string title;
  MessageKind kind = MessageKind::Info;
  // The buttons are the system's own OK and Cancel.
};

// Both calls block the calling task until the user answers; never call them
// on the GUI thread.
class Dialogs {
 public:
  virtual ~Dialogs() = default;
  // The chosen folder; none when the user cancels. Throws DialogError.
  virtual std::optional<std::filesystem::path> pick_folder(const FolderRequest& request) = 0;
  // True when the user confirms. Throws DialogError.
  virtual bool confirm(const ConfirmRequest& request) = 0;
};

}  // namespace quillbay::platform::dialogs
