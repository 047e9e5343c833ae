// What the window takes from the page, without a window: the text of a
// posted message, read whole, and the addresses that may run inside it.
#include "shell/hosts/webview_input.h"

#include <gtest/gtest.h>
#include <jsc/jsc.h>

#include <memory>
#include <optional>

#include "shell/ipc.h"

namespace quillbay {
namespace {

using namespace std::string_literals;

// The message text as the window reads it from a string the script made, or
// nothing when refused. One script context serves the whole suite and is
// never released: JSC tears its machine down through shared pointers whose
// type the undefined-behaviour sanitizer cannot see, and reports them.
std::optional<std::string> message_text(const std::string& script) {
  static JSCContext* const context = jsc_context_new();
  const std::unique_ptr<JSCValue, decltype(&g_object_unref)> value(
      jsc_context_evaluate(context, script.c_str(), -1), &g_object_unref);
  try {
    return shell::script_message_text(value.get());
  } catch (const shell::Refusal&) {
    return std::nullopt;
  }
}

TEST(ScriptMessage, IsReadWholeAndOnlyFromAText) {
  struct Case {
    std::string script;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {R"('{"cmd": "abaninja_is_signed_in"}')", R"({"cmd": "abaninja_is_signed_in"})"},
      {R"('{"cmd": "a"}\0{"cmd": "b"}')", R"({"cmd": "a"})"s + '\0' + R"({"cmd": "b"})"},
      {R"('Gr\u00fc\u00dfe \u2713')", "Grüße ✓"},
      {"''", ""},
      {"42", std::nullopt},
      {"({cmd: 'a'})", std::nullopt},
      {"null", std::nullopt},
      {"undefined", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(message_text(c.script), c.text) << c.script;
}

TEST(ScriptMessage, AMessageWithANulByteIsRefusedNotCutShort) {
  const auto text = message_text(R"('{"cmd": "plugin:sql|select"}\0{"cmd": "x"}')");
  ASSERT_TRUE(text);
  EXPECT_THROW(shell::parse_invocation(*text, {}), shell::Refusal);
}

TEST(OwnPage, OnlyTheCompiledInPagesRunInTheWindow) {
  struct Case {
    const char* uri;
    bool own;
  };
  const Case cases[] = {
      {"quillbay://localhost/index.html", true},
      {"quillbay://localhost/", true},
      {"quillbay://localhost/downloads/history?x=1", true},
      {nullptr, false},
      {"", false},
      {"quillbay://localhost.example/index.html", false},
      {"quillbay://other/index.html", false},
      {"https://localhost/index.html", false},
      {"about:blank", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shell::is_own_page(c.uri), c.own) << (c.uri ? c.uri : "(null)");
  }
}

}  // namespace
}  // namespace quillbay
