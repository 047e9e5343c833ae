/*
 * Answers path questions for the page by lexical work on std::filesystem paths. call() picks a
 * helper by command, and text that stands for a path is brought to one form by normalized(),
 * either as the result or before a name, parent or extension is taken from it. is_absolute is the
 * exception and looks at the text as given.
 */
#include "shell/plugins/path_plugin.h"

namespace quillbay::shell {
namespace {

namespace fs = std::filesystem;

// lexically_normal() keeps a trailing slash, as in "a/b/.." to "a/", so it is cut off here; the
// size test leaves "/" whole.
std::string normalized(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text.empty() ? "." : text;
}

std::vector<std::string> text_list(const nlohmann::json& value) {
  if (!value.is_array()) {
    throw std::runtime_error("invalid type: " + std::string(value.type_name()) +
                             ", expected a list of texts");
  }
  std::vector<std::string> texts;
  for (const auto& item : value) texts.push_back(Args::as_text(item));
  return texts;
}

fs::path joined(const Args& args) {
  fs::path path;
  for (const auto& part : args.required<std::vector<std::string>>("paths", text_list)) {
    // The /= operator replaces the path when the part is absolute: "/a", "b", "/c" gives "/c".
    if (!part.empty()) path /= part;
  }
  return path;
}

fs::path directory(App& app, std::uint32_t kind) {
  // The enum's fixed underlying type makes the cast valid for all 32-bit values; one without a
  // case falls out of the switch to the refusal.
  switch (static_cast<DirectoryKind>(kind)) {
    case DirectoryKind::Document:
      return app.paths().documents_dir;
    case DirectoryKind::AppLog:
      return app.paths().log_dir;
  }
  throw Refusal("path.resolve_directory: the directory kind " + std::to_string(kind) +
                " is not offered");
}

std::string resolve_directory(App& app, const Args& args) {
  const fs::path base = directory(app, args.u32("directory"));
  const auto below = args.optional_text("path");
  if (!below) return normalized(base);
  // Normalising first gathers the climbing segments at the front, so testing the first one is
  // enough: "a/../../b" becomes "../b" and is refused, while "a/../b" becomes "b" and is joined.
  const fs::path relative = fs::path(*below).lexically_normal();
  if (relative.empty()) return normalized(base);
  if (relative.is_absolute() || *relative.begin() == "..") {
    throw args.refusal("path", "the path must stay inside the folder");
  }
  return normalized(base / relative);
}

std::string basename(const Args& args) {
  std::string name = fs::path(normalized(args.text("path"))).filename().string();
  const auto ext = args.optional_text("ext");
  // The name must be longer than `ext`, so ".pdf" with ext ".pdf" stays whole instead of becoming
  // empty.
  if (ext && !ext->empty() && name.size() > ext->size() && name.ends_with(*ext)) {
    name.resize(name.size() - ext->size());
  }
  return name;
}

std::string dirname(const Args& args) {
  const fs::path path = normalized(args.text("path"));
  if (path == "/") return "/";
  // A bare name has an empty parent, which normalized() turns into ".".
  return normalized(path.parent_path());
}

std::string resolved(const Args& args) {
  const fs::path path = joined(args);
  // An empty list, or one of empty texts, leaves no path to make absolute, so the working folder
  // itself is the answer.
  return normalized(path.empty() ? fs::current_path() : fs::absolute(path));
}

}  // namespace

std::optional<Answer> PathPlugin::call(App& app, const std::string& command, const Args& args) {
  if (command == "resolve_directory") return resolve_directory(app, args);
  if (command == "join") return normalized(joined(args));
  if (command == "resolve") return resolved(args);
  if (command == "normalize") return normalized(args.text("path"));
  if (command == "basename") return basename(args);
  if (command == "dirname") return dirname(args);
  if (command == "extname") return fs::path(normalized(args.text("path"))).extension().string();
  if (command == "is_absolute") return fs::path(args.text("path")).is_absolute();
  return std::nullopt;
}

}  // namespace quillbay::shell
