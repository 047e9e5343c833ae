#pragma once
// Dialogs without a window, for the loopback test host: each dialog is
// recorded as one JSON object and takes the next answer of a script, a list
// of JSON values: a folder path or null (cancelled) for a folder picker, a
// boolean for a confirmation.
#include <deque>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>

#include "platform/dialogs/dialogs.h"

namespace quillbay::platform::dialogs {

class ScriptedDialogs : public Dialogs {
 public:
  using Record = std::function<void(const nlohmann::json&)>;
  // Throws std::invalid_argument when `answers` is not a list.
  ScriptedDialogs(const nlohmann::json& answers, Record record);

  // Records {"call":"pick_folder","title":...,"startFolder":...} (null when not given).
  std::optional<std::filesystem::path> pick_folder(const FolderRequest& request) override;
  // Records {"call":"confirm","message":...,"title":...,"kind":"info"|"warning"|"error"}.
  bool confirm(const ConfirmRequest& request) override;

 private:
  nlohmann::json next_answer();

  std::mutex mutex_;
  std::deque<nlohmann::json> answers_;
  Record record_;
};

}  // namespace quillbay::platform::dialogs
