/*
 * Feeds tables of URL texts to the parser and to the helpers around it, which compare origins,
 * strip queries, encode path segments and join addresses. Each table row pairs an input with its
 * expected result, and a loop reports the failing row through the streamed text or a trace. The
 * tests share no state, so rows and tests can be added in any order. Refused input shows up in two
 * ways: the parser and the URL builder throw UrlError, while origin_of answers with an empty
 * string.
 */
#include "net/url.h"

#include <gtest/gtest.h>

namespace quillbay::net {
namespace {

// Expected accessor results for one text. The optionals tell an absent query or fragment from one
// with content; a lone "?" or "#" counts as absent.
struct ParseCase {
  std::string text;
  std::string scheme;
  std::string host;
  int port;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

TEST(OriginOf, WritesThePortOnlyWhenItIsNotTheSchemesDefault) {
  // Port 80 is dropped for http and would be kept for https. An unsupported scheme or unreadable
  // text gives "" instead of an exception.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://cdn.example.com/logos/a.png?x=1", "https://cdn.example.com"},
      {"https://cdn.example.com:8443/", "https://cdn.example.com:8443"},
      {"http://127.0.0.1:80", "http://127.0.0.1"},
      {"http://127.0.0.1:5173/base", "http://127.0.0.1:5173"},
      {"ftp://files.example.com", ""},
      {"not a url", ""},
  };
  for (const auto& [url, origin] : cases) EXPECT_EQ(origin_of(url), origin) << url;
}

TEST(UrlParse, ReadsTheParts) {
  // A missing port comes from the scheme and a missing path becomes "/". Only the scheme is
  // lowercased here: host() keeps its letter case and the IPv6 brackets, and percent escapes stay
  // undecoded.
  const std::vector<ParseCase> cases{
      {"https://web.example.com/oauthcb#state=s&code=c%2B1", "https", "web.example.com", 443,
       "/oauthcb", std::nullopt, "state=s&code=c%2B1"},
      {"http://127.0.0.1:8080", "http", "127.0.0.1", 8080, "/", std::nullopt, std::nullopt},
      {"HTTPS://Api.Example.com/a%20b?x=1&y=%2F", "https", "Api.Example.com", 443, "/a%20b",
       "x=1&y=%2F", std::nullopt},
      {"http://[::1]:9000/p?#", "http", "[::1]", 9000, "/p", std::nullopt, std::nullopt},
  };
  for (const ParseCase& expected : cases) {
    SCOPED_TRACE(expected.text);
    EXPECT_TRUE(is_http_url(expected.text));
    const Url url = Url::parse(expected.text);
    EXPECT_EQ(url.scheme(), expected.scheme);
    EXPECT_EQ(url.host(), expected.host);
    EXPECT_EQ(url.port(), expected.port);
    EXPECT_EQ(url.path(), expected.path);
    EXPECT_EQ(url.query(), expected.query);
    EXPECT_EQ(url.fragment(), expected.fragment);
  }
}

TEST(UrlParse, RefusesWhatIsNoAbsoluteHttpUrlWithoutQuotingIt) {
  // The word "secret" is planted so the check on the error text can find a quoted input. The last
  // row needs its explicit length of 27, because a plain literal would end at the NUL and leave an
  // acceptable URL.
  const std::vector<std::string> refused{
      "",
      "/oauthcb#code=secret",
      "oauthcb?code=secret",
      "ftp://secret.example/x",
      "file:///secret/passwd",
      "javascript:secret()",
      "http://",
      "http://secret.example/a b",
      "http://secret.example/\r\nX-Injected: 1",
      std::string("http://secret.example/\0tail", 27),
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(is_http_url(text));
    try {
      Url::parse(text);
      ADD_FAILURE() << "accepted";
    } catch (const UrlError& error) {
      EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
  }
}

TEST(UrlOrigin, ComparesSchemeHostAndPort) {
  const auto same = [](std::string_view a, std::string_view b) {
    return Url::parse(a).same_origin(Url::parse(b));
  };
  // Letter case of the host, a spelled-out default port, path, query and fragment do not count.
  EXPECT_TRUE(same("https://a.example/x?q=1", "https://A.EXAMPLE:443/y#f"));
  EXPECT_TRUE(same("http://127.0.0.1:80/", "http://127.0.0.1/other"));
  EXPECT_FALSE(same("http://a.example/", "https://a.example/"));
  EXPECT_FALSE(same("https://a.example/", "https://a.example:8443/"));
  EXPECT_FALSE(same("https://a.example/", "https://b.example/"));
  // Unlike origin_of, origin() writes the port even when it is the default, here 443.
  EXPECT_EQ(Url::parse("HTTPS://A.example/x").origin(), "https://a.example:443");
}

TEST(UrlHttpsOrLoopback, AllowsPlainHttpOnlyOnThisMachine) {
  const std::pair<const char*, bool> cases[] = {
      {"https://api.example.ch/x", true}, {"http://127.0.0.1:8080/x", true},
      {"http://127.1.2.3/", true},        {"http://localhost:3000", true},
      {"http://[::1]:9/", true},          {"http://LOCALHOST/", true},
      {"http://api.example.ch/", false},  {"http://127.0.0.1.example.ch/", false},
      {"http://10.0.0.1/", false},
  };
  for (const auto& [text, allowed] : cases) {
    EXPECT_EQ(is_https_or_loopback(Url::parse(text)), allowed) << text;
  }
}

TEST(UrlWithoutQuery, KeepsOnlySchemeHostPortAndPath) {
  // The user and password go too, not just the query and fragment.
  EXPECT_EQ(Url::parse("https://user:pw@h.example:8443/p/q?token=t#frag").without_query(),
            "https://h.example:8443/p/q");
  EXPECT_EQ(Url::parse("http://h.example/p").without_query(), "http://h.example/p");
}

TEST(PercentEncodePathSegment, EncodesAllButUnreservedCharacters) {
  // Dots are unreserved and normally stay, but a segment that is exactly "." or ".." is encoded.
  // Encoding works on UTF-8 bytes, so "ü" becomes two escapes.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"1234", "1234"},
      {"0b7c3f0e-5d1a-4c8e-9f2b-7a6d5e4c3b2a", "0b7c3f0e-5d1a-4c8e-9f2b-7a6d5e4c3b2a"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"a/b", "a%2Fb"},
      {"..", "%2E%2E"},
      {".", "%2E"},
      {"../companies", "..%2Fcompanies"},
      {"...", "..."},
      {"a?b=c", "a%3Fb%3Dc"},
      {"a#b", "a%23b"},
      {"a b+c", "a%20b%2Bc"},
      {"100%", "100%25"},
      {"Zürich", "Z%C3%BCrich"},
      {"", ""},
  };
  for (const auto& [segment, encoded] : cases) {
    EXPECT_EQ(percent_encode_path_segment(segment), encoded) << segment;
  }
}

TEST(BuildUrl, JoinsBaseSegmentsAndQuery) {
  EXPECT_EQ(build_url("https://api.example.com", {"webapi", "accounts", "a/b?c#d", "companies"}),
            "https://api.example.com/webapi/accounts/a%2Fb%3Fc%23d/companies");
  // The base's trailing slash is not doubled. Query values use form encoding, where a space is
  // "+", while path segments use "%20".
  EXPECT_EQ(build_url("https://api.example.com/", {"x"}, {{"page", "1"}, {"q", "a b&c"}}),
            "https://api.example.com/x?page=1&q=a+b%26c");
  EXPECT_EQ(build_url("http://127.0.0.1:81/base", {}), "http://127.0.0.1:81/base");
}

TEST(BuildUrl, DotSegmentsNeverClimbThePath) {
  const std::string url = build_url("https://api.example.com", {"accounts", "..", "invoices"});
  EXPECT_EQ(Url::parse(url).path(), "/accounts/%2E%2E/invoices");
}

TEST(BuildUrl, RefusesABaseThatIsNoPlainHttpUrl) {
  EXPECT_THROW(build_url("ftp://files.example", {"x"}), UrlError);
  EXPECT_THROW(build_url("api.example.com", {"x"}), UrlError);
  // Segments appended after "?a=1" would land in the query, so such a base is refused.
  EXPECT_THROW(build_url("https://api.example.com/?a=1", {"x"}), UrlError);
}

}  // namespace
}  // namespace quillbay::net
