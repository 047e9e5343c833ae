/*
 * Answers dialogs from a prepared script instead of showing them. The constructor copies the JSON
 * list into a queue, and each dialog first records its request, then takes one answer from the
 * front. Folder pickers and confirmations share that queue, so the script must follow the order of
 * the calls. An empty queue or an answer of the wrong type ends in DialogError.
 */
#include "platform/dialogs/scripted_dialogs.h"

#include <stdexcept>

namespace quillbay::platform::dialogs {
namespace {

std::string_view kind_name(MessageKind kind) {
  switch (kind) {
    case MessageKind::Warning:
      return "warning";
    case MessageKind::Error:
      return "error";
    case MessageKind::Info:
      break;
  }
  return "info";
}

nlohmann::json text_or_null(const std::optional<std::string>& text) {
  return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

}  // namespace

ScriptedDialogs::ScriptedDialogs(const nlohmann::json& answers, Record record)
    : record_(std::move(record)) {
  if (!answers.is_array())
    throw std::invalid_argument("the scripted dialog answers are not a list");
  answers_.assign(answers.begin(), answers.end());
}

nlohmann::json ScriptedDialogs::next_answer() {
  // The lock covers the queue alone. record_ is called outside it, so a Record used from several
  // threads must do its own locking.
  std::lock_guard lock(mutex_);
  if (answers_.empty()) throw DialogError("no scripted dialog answer is left");
  nlohmann::json answer = std::move(answers_.front());
  answers_.pop_front();
  return answer;
}

std::optional<std::filesystem::path> ScriptedDialogs::pick_folder(const FolderRequest& request) {
  // Recorded before the answer is taken, so a dialog that finds the script empty still leaves its
  // record.
  record_({{"call", "pick_folder"},
           {"title", text_or_null(request.title)},
           {"startFolder", request.start_folder ? nlohmann::json(request.start_folder->string())
                                                : nlohmann::json(nullptr)}});
  const nlohmann::json answer = next_answer();
  if (answer.is_null()) return std::nullopt;
  // The wrong answer has already left the queue, so the next dialog gets the one after it.
  if (!answer.is_string()) throw DialogError("the scripted answer to a folder picker is no path");
  return std::filesystem::path(answer.get<std::string>());
}

bool ScriptedDialogs::confirm(const ConfirmRequest& request) {
  record_({{"call", "confirm"},
           {"message", request.message},
           {"title", request.title},
           {"kind", kind_name(request.kind)}});
  const nlohmann::json answer = next_answer();
  if (!answer.is_boolean())
    throw DialogError("the scripted answer to a confirmation is no boolean");
  return answer.get<bool>();
}

}  // namespace quillbay::platform::dialogs
