#pragma once
// Random identifiers: the OAuth state and nonce, the ids of converted
// documents, the analytics user. Safe on any thread.
#include <string>

namespace quillbay::domain {

// A random (version 4) UUID in lower-case hyphenated text, from the system's
// random source. Throws std::runtime_error when that source fails.
std::string new_uuid_v4();

}  // namespace quillbay::domain
