// Reading the identity provider's pages: the first form with an action, the
// one-time-code field, and the page's character set.
#include "abaninja/login/login_page.h"

#include <gtest/gtest.h>

#include "abaninja/login/page_text.h"
#include "oauth/support.h"

namespace quillbay::abaninja::login {
namespace {

using testing::app_error_of;

// The action and the code field are judged separately. The action is that of the first form that
// has one. The field counts only if exactly one input with the id otp lies in a form with an
// action, and that may be a later form than the one whose action is taken.
TEST(LoginPage, FindsTheFirstFormActionAndASingleCodeField) {
  struct Case {
    const char* name;
    std::string html;
    std::string action;
    bool has_otp;
  };
  // The markup is read as a browser would read it: &amp; in an attribute becomes &, tag and
  // attribute names may be in capitals, and unclosed elements still form a page. The value of an
  // id is compared exactly, so OTP is not otp.
  const Case cases[] = {
      {"login form", R"(<form id="kc-form-login" action="https://idp/a?x=1&amp;y=2" method="post">
         <input id="username" name="username"><input id="password" type="password"></form>)",
       "https://idp/a?x=1&y=2", false},
      {"code form", R"(<form action="https://idp/otp"><input id="otp" name="otp"></form>)",
       "https://idp/otp", true},
      {"first of two forms", R"(<form action="https://idp/first"></form>
         <form action="https://idp/second"><input id="otp"></form>)",
       "https://idp/first", true},
      {"a form without action is skipped",
       R"(<form><input id="otp"></form><form action="https://idp/second"></form>)",
       "https://idp/second", false},
      {"two code fields", R"(<form action="https://idp/x"><input id="otp"><input id="otp"></form>)",
       "https://idp/x", false},
      {"code fields in two forms",
       R"(<form action="https://idp/x"><input id="otp"></form><form action="y"><input id="otp"></form>)",
       "https://idp/x", false},
      {"code field outside the forms", R"(<input id="otp"><form action="https://idp/x"></form>)",
       "https://idp/x", false},
      {"code field nested deeper", R"(<form action="a"><div><p><input id="otp"></p></div></form>)",
       "a", true},
      {"id differs in case", R"(<form action="a"><input id="OTP"></form>)", "a", false},
      {"not an input", R"(<form action="a"><span id="otp"></span></form>)", "a", false},
      {"tags in capitals", R"(<FORM ACTION="https://idp/u"><INPUT ID="otp"></FORM>)",
       "https://idp/u", true},
      {"empty action", R"(<form action=""></form>)", "", false},
      {"unclosed markup", R"(<html><body><div><p><form action="https://idp/m"><input id="otp">)",
       "https://idp/m", true},
      {"template content is not part of the page",
       R"(<template><form action="https://idp/t"></form></template><form action="b"></form>)", "b",
       false},
  };
  for (const Case& c : cases) {
    const LoginPage page = parse_login_page(c.html);
    EXPECT_EQ(page.form_action, c.action) << c.name;
    EXPECT_EQ(page.has_otp, c.has_otp) << c.name;
  }
}

TEST(LoginPage, APageWithoutAFormActionFails) {
  // Created before the pages are parsed, so that it receives what they log.
  const testing::LogCapture log;
  // The third page has a code field but no action, and the fourth has its only action inside a
  // template. Neither is enough.
  for (const std::string html : {"", "<html><body><p>Wartung</p></body></html>",
                                 "<form method=\"post\"><input id=\"otp\"></form>",
                                 "<template><form action=\"x\"></form></template>"}) {
    EXPECT_EQ(app_error_of([&] { parse_login_page(html); }).code(), "abaninja/login-failed")
        << html;
  }
  EXPECT_TRUE(log.contains("login-failed: Could not find form[action] value in DOM!"));
}

net::Response answer(std::string content_type, std::string body) {
  net::Response response;
  response.status = 200;
  // With no type given the header is left out altogether, which is how the table below tests an
  // answer without one.
  if (!content_type.empty()) response.headers.add("Content-Type", std::move(content_type));
  response.body = std::move(body);
  return response;
}

// The body arrives as raw bytes and must come back as UTF-8, whichever character set the header
// names.
TEST(PageText, ReadsTheBodyInTheNamedCharacterSet) {
  struct Case {
    std::string content_type;
    std::string body;
    std::string text;
  };
  // In Latin-1 the single byte FC is ü and becomes C3 BC, while 80 in Windows-1252 is the euro
  // sign, E2 82 AC. Without a charset the body is read as UTF-8. In the last row a byte order mark
  // overrides the header and is dropped; read as Latin-1, C3 BC would turn into two characters.
  // Its literal is split because the f after \xbf would otherwise be taken as another hex digit.
  const Case cases[] = {
      {"text/html; charset=ISO-8859-1", "f\xfcr \xc9t\xe9", "f\xc3\xbcr \xc3\x89t\xc3\xa9"},
      {"text/html;charset=\"latin1\"", "\xe4", "\xc3\xa4"},
      {"text/html; Charset=Windows-1252", "\x80 \x9c", "\xe2\x82\xac \xc5\x93"},
      {"text/html; charset=utf-8", "f\xc3\xbcr", "f\xc3\xbcr"},
      {"text/html", "f\xc3\xbcr", "f\xc3\xbcr"},
      {"", "f\xc3\xbcr", "f\xc3\xbcr"},
      {"text/html; charset=koi8-r", "abc", "abc"},
      {"text/html; charset=ISO-8859-1",
       "\xef\xbb\xbf"
       "f\xc3\xbcr",
       "f\xc3\xbcr"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(page_text(answer(c.content_type, c.body)), c.text) << c.content_type;
  }
}

TEST(PageText, ALatin1PageGivesItsActionInUtf8) {
  const std::string page =
      "<form action=\"https://idp/z\xfcrich?a=1&amp;b=\xe9\"><input id=\"otp\"></form>";
  // The text is converted before it is parsed, so the action is UTF-8 when it is taken from the
  // page. The byte E9 becomes C3 A9, and the entity is decoded in the same pass.
  const LoginPage read = parse_login_page(page_text(answer("text/html; charset=iso-8859-1", page)));
  EXPECT_EQ(read.form_action, "https://idp/z\xc3\xbcrich?a=1&b=\xc3\xa9");
  EXPECT_TRUE(read.has_otp);
}

}  // namespace
}  // namespace quillbay::abaninja::login
