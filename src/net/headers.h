#pragma once
// HTTP header fields in their order; names compare without regard to case and
// a name may appear more than once (Set-Cookie).
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillbay::net {

struct Header {
  std::string name;
  std::string value;
};

class Headers {
 public:
  Headers() = default;
  Headers(std::initializer_list<Header> headers) : entries_(headers) {}
  explicit Headers(std::vector<Header> headers) : entries_(std::move(headers)) {}

  // Adds a field after the others, keeping any of the same name.
  void add(std::string name, std::string value);
  // Replaces every field of that name by this one.
  void set(std::string name, std::string value);
  void remove(std::string_view name);

  bool contains(std::string_view name) const;
  // The first value of that name.
  std::optional<std::string> get(std::string_view name) const;
  std::vector<std::string> get_all(std::string_view name) const;

  const std::vector<Header>& entries() const { return entries_; }
  bool empty() const { return entries_.empty(); }
  std::size_t size() const { return entries_.size(); }

 private:
  std::vector<Header> entries_;
};

bool header_name_equals(std::string_view a, std::string_view b);

}  // namespace quillbay::net
