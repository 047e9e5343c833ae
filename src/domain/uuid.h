#pragma once
#include <string>

namespace quillbay::domain {

// A random (version 4) UUID in lower-case hyphenated text, from the system's
// random source. Throws std::runtime_error when that source fails.
std::string new_uuid_v4();

}  // namespace quillbay::domain
