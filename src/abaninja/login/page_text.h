#pragma once
// The text of an HTML answer, as UTF-8 for the parser: read in the character
// set that its Content-Type names, UTF-8 otherwise.
#include <optional>
#include <string>
#include <string_view>

#include "net/http_client.h"

namespace quillbay::abaninja::login {

// The charset parameter of a Content-Type value, in lower case; none when
// it has none.
std::optional<std::string> charset_of(std::string_view content_type);

// The body as UTF-8. The Latin-1 labels are read as windows-1252, as browsers
// do; UTF-8 and every label not known here stay as they are (the HTML parser
// replaces ill-formed bytes). A leading UTF-8 byte-order mark means UTF-8
// whatever the header says, and is dropped.
std::string page_text(const net::Response& response);

}  // namespace quillbay::abaninja::login
