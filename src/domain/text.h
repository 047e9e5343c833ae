#pragma once
// Small text operations on bytes, the same everywhere: ASCII only, so that
// they never depend on the locale. Pure functions; they do not throw.
#include <string>
#include <string_view>

namespace quillbay::domain {

// `text` with A to Z made a to z; every other byte stays.
std::string lower_ascii(std::string_view text);

// `text` without the bytes of `blanks` at either end.
std::string_view trim(std::string_view text, std::string_view blanks = " \t");

// Every `placeholder` in `text` replaced by `value`, left to right; what a
// replacement puts in is not searched again.
void replace_all(std::string& text, std::string_view placeholder, std::string_view value);

}  // namespace quillbay::domain
