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

// A script context of its own, as the page's messages come from one.
class ScriptContext {
 public:
  ScriptContext() : context_(jsc_context_new()) {}
  ~ScriptContext() { g_object_unref(context_); }
  ScriptContext(const ScriptContext&) = delete;
  ScriptContext& operator=(const ScriptContext&) = delete;

  // The message text as the window reads it, or nothing when refused.
  std::optional<std::string> message_text(const std::string& script) {
    JSCValue* value = jsc_context_evaluate(context_, script.c_str(), -1);
    const std::unique_ptr<JSCValue, decltype(&g_object_unref)> owned(value, &g_object_unref);
    try {
      return shell::script_message_text(value);
    } catch (const shell::Refusal&) {
      return std::nullopt;
    }
  }

 private:
  JSCContext* context_;
};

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
  ScriptContext context;
  for (const Case& c : cases) {
    EXPECT_EQ(context.message_text(c.script), c.text) << c.script;
  }
}

TEST(ScriptMessage, AMessageWithANulByteIsRefusedNotCutShort) {
  ScriptContext context;
  const auto text = context.message_text(R"('{"cmd": "plugin:sql|select"}\0{"cmd": "x"}')");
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
