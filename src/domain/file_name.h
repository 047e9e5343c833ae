#pragma once
// Makes a text usable as one component of a file path on every system we
// write to: each character is kept or replaced by one "_".
#include <string>
#include <string_view>

namespace quillbay::domain {

// Replaces " * , . / : < > ? \ | and the control characters U+0000..U+001F
// and U+007F..U+009F with "_"; keeps everything else. Never fails.
std::string sanitize_file_name(std::string_view text);

}  // namespace quillbay::domain
