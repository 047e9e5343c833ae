/*
 * Checks what the page asks to open or reveal, then hands it to the host's opener. call() picks a
 * handler by command; each handler decodes its arguments, puts them through the scope checks above
 * and calls opener_ last, so a refused request never reaches it. The handlers return nothing:
 * call() answers null for them, keeps nullopt for commands it does not offer, and turns an
 * OpenerError into a Refusal.
 */
#include "shell/plugins/opener_plugin.h"

#include <algorithm>

#include "domain/text.h"
#include "net/url.h"

namespace quillbay::shell {
namespace {

namespace fs = std::filesystem;
using platform::opener::OpenerError;

constexpr std::string_view pdf_suffix = ".pdf";

// The byte is read as unsigned: as a signed char, a UTF-8 byte from 0x80 up would be negative and
// pass for a control character.
bool has_space_or_control(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

// The URL as it is handed on, or nothing when the scope does not allow it.
std::optional<std::string> allowed_url(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || has_space_or_control(url)) return std::nullopt;
  const std::string scheme = domain::lower_ascii(url.substr(0, colon));
  const std::string_view rest = url.substr(colon + 1);
  const std::string handed_on = scheme + ":" + std::string(rest);
  if (scheme == "mailto" || scheme == "tel") {
    if (rest.empty()) return std::nullopt;
    return handed_on;
  }
  if (scheme == "http" || scheme == "https") {
    // Without the test for "//", "https:example.org" would depend on is_http_url() alone.
    if (!rest.starts_with("//") || !net::is_http_url(handed_on)) return std::nullopt;
    return handed_on;
  }
  return std::nullopt;
}

// Absolute, without "." or ".." segments, and without bytes that the system
// would cut the path at.
std::optional<fs::path> plain_absolute_path(const std::string& text) {
  if (text.find('\0') != std::string::npos) return std::nullopt;
  const fs::path path(text);
  if (!path.is_absolute()) return std::nullopt;
  // Dot segments are refused, not resolved: "/a/../b" gives nothing, although it could be read as
  // "/b".
  for (const auto& part : path) {
    if (part == "." || part == "..") return std::nullopt;
  }
  return path;
}

bool named_pdf(const fs::path& path) {
  const std::string name = path.filename().string();
  // The name must be longer than the suffix, so a file called just ".pdf" does not count.
  return name.size() > pdf_suffix.size() && name.ends_with(pdf_suffix);
}

std::optional<fs::path> allowed_pdf_file(const std::string& text) {
  const auto path = plain_absolute_path(text);
  if (!path || !named_pdf(*path)) return std::nullopt;
  std::error_code error;
  // canonical() follows symbolic links and fails when the file is missing. The name is tested
  // again on the result, because a link "a.pdf" may lead to "run.sh"; the caller gets the target,
  // not the link.
  const fs::path target = fs::canonical(*path, error);
  if (error || !named_pdf(target) || !fs::is_regular_file(target, error)) return std::nullopt;
  return target;
}

std::vector<std::string> path_list(const Args& args) {
  return args.required<std::vector<std::string>>("paths", [](const nlohmann::json& value) {
    // A single text becomes a list of one, so that reveal() has one form to handle.
    if (value.is_string()) return std::vector<std::string>{value.get<std::string>()};
    if (!value.is_array()) {
      throw std::runtime_error("invalid type: " + std::string(value.type_name()) +
                               ", expected a text or a list of texts");
    }
    std::vector<std::string> texts;
    for (const auto& item : value) texts.push_back(Args::as_text(item));
    return texts;
  });
}

void refuse_chosen_application(const Args& args) {
  if (args.optional_text("with")) {
    throw args.refusal("with", "choosing the application is not offered");
  }
}

}  // namespace

std::optional<Answer> OpenerPlugin::call(App&, const std::string& command, const Args& args) {
  if (!opener_) return std::nullopt;
  try {
    if (command == "open_url") {
      open_url(args);
    } else if (command == "open_path") {
      open_path(args);
    } else if (command == "reveal_item_in_dir") {
      reveal(args);
    } else {
      return std::nullopt;
    }
  } catch (const OpenerError& error) {
    throw Refusal(std::string("opener.") + command + " failed: " + error.what());
  }
  return nullptr;
}

void OpenerPlugin::open_url(const Args& args) {
  const std::string url = args.text("url");
  // Runs before the scope check, so a request that names an application is refused for that even
  // when its URL is not allowed either.
  refuse_chosen_application(args);
  const auto allowed = allowed_url(url);
  if (!allowed) {
    throw Refusal(
        "opener.open_url: the URL is not allowed by the scope "
        "(mailto:, tel:, http:// or https://)");
  }
  opener_->open_url(*allowed);
}

void OpenerPlugin::open_path(const Args& args) {
  const std::string path = args.text("path");
  refuse_chosen_application(args);
  const auto file = allowed_pdf_file(path);
  if (!file) {
    throw Refusal(
        "opener.open_path: the path is not allowed by the scope "
        "(the absolute path of an existing .pdf file)");
  }
  opener_->open_file(*file);
}

void OpenerPlugin::reveal(const Args& args) {
  const auto texts = path_list(args);
  if (texts.empty()) throw args.refusal("paths", "no path to reveal");
  std::vector<fs::path> items;
  for (const auto& text : texts) {
    const auto path = plain_absolute_path(text);
    std::error_code error;
    // exists() with an error code returns false on failure, so an item that cannot be examined is
    // refused like a missing one. It follows links, so a dangling link is refused too.
    if (!path || !fs::exists(*path, error)) {
      throw Refusal(
          "opener.reveal_item_in_dir: each path must be the absolute path of an existing item");
    }
    items.push_back(*path);
  }
  // Reached only when the whole list has passed: one bad path among three reveals nothing. The
  // paths go on as given, with links unresolved.
  opener_->reveal(items);
}

}  // namespace quillbay::shell
