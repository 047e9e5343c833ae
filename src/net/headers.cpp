/*
 * Holds headers as a list in insertion order and finds them by a linear, case-insensitive name
 * comparison. add keeps duplicates, set replaces all entries of that name with one at the end, get
 * returns a copy of the first match and get_all copies them all.
 */
#include "net/headers.h"

#include <algorithm>

namespace quillbay::net {

bool header_name_equals(std::string_view a, std::string_view b) {
  const auto lower = [](char c) {
    // Folds ASCII letters only, so the result does not depend on the locale.
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  // Sizes are compared first, which keeps std::equal from reading past b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

void Headers::add(std::string name, std::string value) {
  entries_.push_back({std::move(name), std::move(value)});
}

void Headers::set(std::string name, std::string value) {
  // Runs before the name is moved from.
  remove(name);
  add(std::move(name), std::move(value));
}

void Headers::remove(std::string_view name) {
  std::erase_if(entries_,
                [&](const Header& header) { return header_name_equals(header.name, name); });
}

bool Headers::contains(std::string_view name) const { return get(name).has_value(); }

std::optional<std::string> Headers::get(std::string_view name) const {
  const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const Header& header) {
    return header_name_equals(header.name, name);
  });
  if (found == entries_.end()) return std::nullopt;
  return found->value;
}

std::vector<std::string> Headers::get_all(std::string_view name) const {
  std::vector<std::string> values;
  for (const Header& header : entries_) {
    if (header_name_equals(header.name, name)) values.push_back(header.value);
  }
  return values;
}

}  // namespace quillbay::net
