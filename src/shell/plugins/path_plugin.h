#pragma once
// The shell's path facility, for POSIX paths. Paths are worked on as text
// only (nothing here touches the disk), and results are normalised: "." and
// ".." segments resolved, repeated and trailing "/" removed, "." for empty.
//
//   resolve_directory {directory: integer, path?: relative text}  -> text
//     the kinds of the page's numbering that the page uses: 6 (Document, the
//     user's documents folder) and 17 (AppLog, the application's log folder);
//     any other kind is refused. `path` is joined onto the folder and may not
//     climb out of it.
//   join      {paths: [text]}   -> text   an absolute part starts anew
//   resolve   {paths: [text]}   -> text   join, then made absolute against
//                                         the working folder
//   normalize {path}            -> text
//   basename  {path, ext?}      -> text   "" for "/"; `ext` is cut off the end
//   dirname   {path}            -> text   "." for a bare name, "/" for "/"
//   extname   {path}            -> text   ".gz" for "a.tar.gz", "" for ".profile"
//   is_absolute {path}          -> boolean
#include "shell/app.h"

namespace quillbay::shell {

// The page's numbering of folder kinds.
enum class DirectoryKind : std::uint32_t { Document = 6, AppLog = 17 };

class PathPlugin : public Plugin {
 public:
  std::string name() const override { return "path"; }
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;
};

}  // namespace quillbay::shell
