// The page's files as the hosts look them up: exact paths, the fall-back to
// the entry page for the page's routes, content types, and a damaged entry.
#include "shell/assets.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <stdexcept>
#include <vector>

namespace quillbay {
namespace {

// A small table as the build makes it: each file compressed on its own.
class Table {
 public:
  // The buffer starts at the largest size the encoder may need. The encoder then overwrites size
  // with the bytes it really wrote, and the buffer is cut to that. Shrinking a vector does not
  // move its data, and the pointer is taken afterwards anyway.
  void add(const char* path, const std::string& text) {
    std::size_t size = BrotliEncoderMaxCompressedSize(text.size());
    auto& packed = packed_.emplace_back(size);
    const bool ok = BrotliEncoderCompress(
        BROTLI_DEFAULT_QUALITY, 22, BROTLI_MODE_GENERIC, text.size(),
        reinterpret_cast<const std::uint8_t*>(text.data()), &size, packed.data());
    if (!ok) throw std::runtime_error("cannot compress the fixture");
    packed.resize(size);
    entries_.push_back({path, packed.data(), text.size(), packed.size()});
  }
  // An entry whose bytes or sizes are not what the build wrote.
  void add_raw(const char* path, std::vector<unsigned char> bytes, std::size_t size) {
    // Here size is the decompressed length the entry claims, which need not match the bytes;
    // packed_size is always the true byte count.
    auto& packed = packed_.emplace_back(std::move(bytes));
    entries_.push_back({path, packed.data(), size, packed.size()});
  }
  // The view is valid while the table lives and nothing more is added, since an add can move the
  // entries.
  std::span<const shell::Asset> entries() const { return entries_; }

 private:
  std::deque<std::vector<unsigned char>> packed_;  // stays put while entries point into it
  std::vector<shell::Asset> entries_;
};

// Built once and shared. Returning the table from the lambda keeps the entries valid, because a
// move hands over the byte buffers without relocating them; a copy would still point into the old
// table.
const Table& page_files() {
  static const Table table = [] {
    Table t;
    t.add("/index.html", "<!doctype html><div id=\"root\"></div>");
    t.add("/assets/index-HRNq2ub0.js", "export const a = 1;");
    t.add("/assets/style-Cy3j9MA0.css", "body{margin:0}");
    t.add("/logo.svg", "<svg/>");
    t.add("/locales/de/translation.json", "{\"a\":\"b\"}");
    // An empty text still compresses to at least one byte, so this is a sound entry, unlike the
    // one with no bytes in the damaged cases.
    t.add("/empty.txt", "");
    return t;
  }();
  return table;
}

TEST(Assets, AreLookedUpByExactPathWithTheEntryPageForRoutes) {
  struct Case {
    std::string request;
    std::optional<std::string> served;  // the entry that answers
  };
  // The query and fragment are dropped before the lookup, so /?token=abc is looked up as /. A path
  // that matches no entry gets the entry page only if it has no extension: /history does,
  // /index.htm does not. Paths are compared as written, without folding case, resolving .. or
  // merging slashes.
  const Case cases[] = {
      {"/index.html", "/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/?token=abc", "/index.html"},
      {"/assets/index-HRNq2ub0.js", "/assets/index-HRNq2ub0.js"},
      {"/assets/style-Cy3j9MA0.css?v=1#top", "/assets/style-Cy3j9MA0.css"},
      {"/locales/de/translation.json", "/locales/de/translation.json"},
      // The page's routes have no extension: a reload lands on the entry page.
      {"/history", "/index.html"},
      {"/history/12", "/index.html"},
      {"/locales/de", "/index.html"},
      // A file that is not there is not found, nor one that is only alike.
      {"/assets/index-00000000.js", std::nullopt},
      {"/LOGO.SVG", std::nullopt},
      {"/logo.svg.map", std::nullopt},
      {"/assets/../logo.svg", std::nullopt},
      {"//logo.svg", std::nullopt},
      {"/index.htm", std::nullopt},
      {"/locales/xx/translation.json", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto file = shell::serve_asset(c.request, page_files().entries());
    // Compares the path of the entry that answered, not the request, so a fall-back shows up as
    // /index.html. A refused request compares as nullopt.
    EXPECT_EQ(file ? std::optional(file->path) : std::nullopt, c.served) << c.request;
  }
}

TEST(Assets, AreServedDecompressedWithTheirTypeAndOnlyHtmlIsHtml) {
  struct Case {
    const char* path;
    const char* type;
    std::string body;
  };
  const Case cases[] = {
      {"/index.html", "text/html", "<!doctype html><div id=\"root\"></div>"},
      {"/assets/index-HRNq2ub0.js", "text/javascript", "export const a = 1;"},
      {"/assets/style-Cy3j9MA0.css", "text/css", "body{margin:0}"},
      {"/logo.svg", "image/svg+xml", "<svg/>"},
      {"/locales/de/translation.json", "application/json", "{\"a\":\"b\"}"},
      {"/empty.txt", "text/plain", ""},
  };
  for (const Case& c : cases) {
    const auto file = shell::serve_asset(c.path, page_files().entries());
    // Ends the test on a missing file, as the lines below dereference it.
    ASSERT_TRUE(file) << c.path;
    EXPECT_EQ(file->mime_type, c.type) << c.path;
    EXPECT_EQ(file->body, c.body) << c.path;
    // The expected flag is derived from the type column, so only the /index.html row expects true.
    EXPECT_EQ(file->is_html, std::string_view(c.type) == "text/html") << c.path;
  }
}

TEST(Assets, ContentTypesFollowTheEnding) {
  struct Case {
    const char* path;
    const char* type;
  };
  // Only the last extension counts: /a.js.map is typed by .map and /a.html.br by .br. Unknown,
  // missing or upper-case extensions get the general binary type.
  const Case cases[] = {
      {"/a.html", "text/html"},
      {"/a.js", "text/javascript"},
      {"/a.css", "text/css"},
      {"/a.json", "application/json"},
      {"/a.svg", "image/svg+xml"},
      {"/a.png", "image/png"},
      {"/a.ico", "image/x-icon"},
      {"/a.woff2", "font/woff2"},
      {"/a.txt", "text/plain"},
      {"/a.js.map", "application/json"},
      {"/a.html.br", "application/octet-stream"},
      {"/a", "application/octet-stream"},
      {"/a.HTML", "application/octet-stream"},
  };
  for (const Case& c : cases) EXPECT_EQ(shell::mime_type_for(c.path), c.type) << c.path;
}

TEST(Assets, ADamagedEntryIsRefusedNotServed) {
  const std::string text = "<!doctype html><div id=\"root\"></div>";
  Table good;
  good.add("/index.html", text);
  const shell::Asset& packed = good.entries()[0];
  // A copy of the valid stream, so each row below can pair it with a wrong length or cut it.
  const std::vector<unsigned char> bytes(packed.data, packed.data + packed.packed_size);

  struct Case {
    std::string name;
    std::vector<unsigned char> bytes;
    std::size_t size;
  };
  // The text has 36 bytes, so the last two rows record 35 and 37 for an intact stream: decoding
  // alone would succeed, and the length has to be compared as well. The uncompressed row records
  // its true length of 6, so there only decoding can reveal the damage.
  const Case cases[] = {
      {"cut short", {bytes.begin(), bytes.end() - 3}, text.size()},
      {"not compressed at all", {'<', 's', 'v', 'g', '/', '>'}, 6},
      {"no bytes", {}, text.size()},
      {"larger than recorded", bytes, text.size() - 1},
      {"smaller than recorded", bytes, text.size() + 1},
  };
  for (const Case& c : cases) {
    Table table;
    table.add_raw("/index.html", c.bytes, c.size);
    EXPECT_THROW(shell::serve_asset("/index.html", table.entries()), std::runtime_error) << c.name;
  }
}

TEST(Assets, TheCompiledInPageHasItsEntryAndEveryFileReads) {
  // Without this an empty table would pass the loop below without checking anything.
  ASSERT_FALSE(shell::embedded_assets().empty());
  for (const shell::Asset& asset : shell::embedded_assets()) {
    EXPECT_TRUE(std::string_view(asset.path).starts_with("/")) << asset.path;
    // Called without a table, this uses the compiled-in files. Each listed path must answer with
    // its own entry and decompress to the recorded size.
    const auto file = shell::serve_asset(asset.path);
    ASSERT_TRUE(file) << asset.path;
    EXPECT_EQ(file->path, asset.path);
    EXPECT_EQ(file->body.size(), asset.size) << asset.path;
  }
  // Checks that the real page has an /index.html, which requests for / and the page's routes
  // depend on.
  const auto entry = shell::serve_asset("/");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, "/index.html");
  EXPECT_TRUE(entry->is_html);
}

}  // namespace
}  // namespace quillbay
