/*
 * Extracts the text of a posted script message and tests navigation addresses by their prefix.
 */
#include "shell/hosts/webview_input.h"

#include <jsc/jsc.h>

#include <memory>

#include "shell/ipc.h"

namespace quillbay::shell {

std::string script_message_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) throw Refusal("the call is not a text");
  const std::unique_ptr<GBytes, decltype(&g_bytes_unref)> bytes(
      jsc_value_to_string_as_bytes(message), &g_bytes_unref);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes.get(), &size));
  return data ? std::string(data, size) : std::string();
}

bool is_own_page(const char* uri) noexcept {
  // The slash that ends page_origin keeps out a longer host name that merely begins with
  // localhost.
  return uri && std::string_view(uri).starts_with(page_origin);
}

}  // namespace quillbay::shell
