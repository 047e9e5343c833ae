#pragma once
// The page's files, compiled in: exact paths to Brotli-compressed bytes.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillbay::shell {

struct Asset {
  const char* path;
  const unsigned char* data;
  std::size_t size;  // decompressed size
  std::size_t packed_size;
};

// The generated table (from the page's build output).
std::span<const Asset> embedded_assets();

struct ServedFile {
  std::string path;  // the entry that answered
  std::string mime_type;
  std::string body;  // decompressed
  bool is_html = false;
};

// Looks a request path up by exact path; an unknown path without an extension
// falls back to /index.html so that a reload on a route works.
std::optional<ServedFile> serve_asset(std::string_view request_path,
                                      std::span<const Asset> table = embedded_assets());

std::string mime_type_for(std::string_view path);

}  // namespace quillbay::shell
