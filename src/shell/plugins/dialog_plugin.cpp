/*
 * Turns the page's arguments into a request for the host's dialogs and the outcome into JSON.
 * call() picks the handler by command and turns a DialogError into a Refusal. Both handlers finish
 * decoding and checking before they call dialogs_, so a bad option is refused without a dialog
 * appearing.
 */
#include "shell/plugins/dialog_plugin.h"

#include "shell/plugins/options.h"

namespace quillbay::shell {
namespace {

using platform::dialogs::DialogError;
using platform::dialogs::MessageKind;

MessageKind message_kind(const nlohmann::json& value) {
  const std::string kind = Args::as_text(value);
  if (kind == "info") return MessageKind::Info;
  if (kind == "warning") return MessageKind::Warning;
  if (kind == "error") return MessageKind::Error;
  throw std::runtime_error("unknown variant, expected `info`, `warning` or `error`");
}

// Decoder for `defaultPath`: a relative path would depend on the process's working folder, so it
// is refused instead of resolved.
std::filesystem::path absolute_path(const nlohmann::json& value) {
  std::filesystem::path path = Args::as_text(value);
  if (!path.is_absolute()) throw std::runtime_error("expected an absolute path");
  return path;
}

}  // namespace

std::optional<Answer> DialogPlugin::call(App& app, const std::string& command, const Args& args) {
  if (!dialogs_) return std::nullopt;
  try {
    if (command == "open") return open(args);
    if (command == "confirm") return confirm(app, args);
  } catch (const DialogError& error) {
    throw Refusal(std::string("the dialog could not be shown: ") + error.what());
  }
  return std::nullopt;
}

nlohmann::json DialogPlugin::open(const Args& args) {
  const Args options =
      option_args(args, "options", {"multiple", "directory", "title", "defaultPath"});
  if (options.optional<bool>("multiple", Args::as_bool).value_or(false)) {
    throw options.refusal("multiple", "only one folder can be picked");
  }
  // A missing value counts as false for both flags, with opposite results: `multiple` may be left
  // out, while `directory` must be given as true.
  if (!options.optional<bool>("directory", Args::as_bool).value_or(false)) {
    throw options.refusal("directory", "only a folder can be picked");
  }
  platform::dialogs::FolderRequest request;
  request.title = options.optional_text("title");
  request.start_folder = options.optional<std::filesystem::path>("defaultPath", absolute_path);
  const auto chosen = dialogs_->pick_folder(request);
  // No choice becomes JSON null, which is an answer; nullopt from call() means that the command is
  // not offered.
  return chosen ? nlohmann::json(chosen->string()) : nlohmann::json(nullptr);
}

nlohmann::json DialogPlugin::confirm(App& app, const Args& args) {
  // The options of this command lie at the top level of the arguments, not under an `options` key
  // as for open().
  refuse_unknown_keys(args, {"message", "title", "kind"});
  platform::dialogs::ConfirmRequest request;
  request.message = args.text("message");
  request.title = args.optional_text("title").value_or(app.config().product_name);
  request.kind = args.optional<MessageKind>("kind", message_kind).value_or(MessageKind::Info);
  return dialogs_->confirm(request);
}

}  // namespace quillbay::shell
