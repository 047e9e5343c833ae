/*
 * Answers a request path from a table of Brotli-packed files, unpacking the body anew for each
 * request. An unknown path gives nothing, while an entry that does not unpack to its recorded size
 * throws, so callers must handle both.
 */
#include "shell/assets.h"

#include <brotli/decode.h>

#include <stdexcept>

namespace quillbay::shell {
namespace {

std::string decompress(const Asset& asset) {
  std::string out(asset.size, '\0');
  size_t size = out.size();
  // `size` goes in as the room in `out` and comes back as the bytes written, so the check below
  // also catches a stream that ends early.
  const auto rc = BrotliDecoderDecompress(asset.packed_size, asset.data, &size,
                                          reinterpret_cast<uint8_t*>(out.data()));
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || size != asset.size) {
    throw std::runtime_error("a packed page file is damaged");
  }
  return out;
}

const Asset* find(std::span<const Asset> table, std::string_view path) {
  for (const Asset& asset : table) {
    if (path == asset.path) return &asset;
  }
  return nullptr;
}

bool has_extension(std::string_view path) {
  // The search starts at the last slash: "/v1.2/notes" has no extension, "/v1/notes.txt" has one.
  const auto slash = path.rfind('/');
  return path.find('.', slash == std::string_view::npos ? 0 : slash) != std::string_view::npos;
}

}  // namespace

std::string mime_type_for(std::string_view path) {
  struct Type {
    std::string_view ending, mime;
  };
  static constexpr Type types[] = {
      {".html", "text/html"},        {".js", "text/javascript"}, {".css", "text/css"},
      {".json", "application/json"}, {".svg", "image/svg+xml"},  {".png", "image/png"},
      {".ico", "image/x-icon"},      {".woff2", "font/woff2"},   {".txt", "text/plain"},
      {".map", "application/json"},
  };
  for (const Type& type : types) {
    if (path.ends_with(type.ending)) return std::string(type.mime);
  }
  return "application/octet-stream";
}

std::optional<ServedFile> serve_asset(std::string_view request_path, std::span<const Asset> table) {
  std::string_view path = request_path.substr(0, request_path.find_first_of("?#"));
  if (path.empty() || path == "/") path = "/index.html";
  const Asset* asset = find(table, path);
  // A route such as /notes/12 gets the index page; a missing /app.js stays missing instead of
  // being answered with HTML.
  if (!asset && !has_extension(path)) asset = find(table, "/index.html");
  if (!asset) return std::nullopt;
  // Path and type come from the entry found, so a route that fell back is marked as HTML.
  ServedFile file{asset->path, mime_type_for(asset->path), decompress(*asset), false};
  file.is_html = file.mime_type == "text/html";
  return file;
}

}  // namespace quillbay::shell
