#pragma once
// Hands URLs and files to the user's default applications and shows items in
// the file manager. Nothing here checks what it is given: the callers decide
// what may be opened. One interface, one implementation per system beside it.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace quillbay::platform::opener {

// The system could not open or show the item. The text is our own and never
// names the URL or path.
class OpenerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class Opener {
 public:
  virtual ~Opener() = default;
  // Any task thread. Each throws OpenerError.
  virtual void open_url(const std::string& url) = 0;
  virtual void open_file(const std::filesystem::path& file) = 0;
  // Shows the items selected in their folders.
  virtual void reveal(const std::vector<std::filesystem::path>& items) = 0;
};

}  // namespace quillbay::platform::opener
