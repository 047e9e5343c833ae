#pragma once
#include <string>

#include "domain/types.h"

namespace quillbay::domain::testing {

// The message of the DecodeError that `read` throws, or "<no error>".
template <class F>
std::string decode_error(F&& read) {
  try {
    read();
  } catch (const DecodeError& error) {
    return error.what();
  }
  return "<no error>";
}

}  // namespace quillbay::domain::testing
