#pragma once
// What the database tests share: the text of the database error a call throws.
#include <functional>
#include <string>

#include "sqlite/database.h"

namespace quillbay::testing {

// The message of the sqlite::Error that `body` throws; "no error" when it throws none.
inline std::string error_text(const std::function<void()>& body) {
  try {
    body();
  } catch (const sqlite::Error& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace quillbay::testing
