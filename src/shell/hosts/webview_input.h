#pragma once
// What reaches the window from the page: the messages it posts to the
// message handler, and the addresses it navigates to. GUI thread (a message
// belongs to the web view's script context).
#include <string>
#include <string_view>

typedef struct _JSCValue JSCValue;

namespace quillbay::shell {

// Where the window's pages come from: the compiled-in files on our own scheme.
inline constexpr std::string_view page_scheme = "quillbay";
inline constexpr std::string_view page_origin = "quillbay://localhost/";

// The envelope text of a posted message, taken whole, NUL bytes and all, so
// that the envelope's reader sees everything the page sent. A message that
// is no string is a Refusal.
std::string script_message_text(JSCValue* message);

// Whether `uri` (null when the navigation has none) is one of the
// application's own pages, the only ones that may run inside the window.
bool is_own_page(const char* uri) noexcept;

}  // namespace quillbay::shell
