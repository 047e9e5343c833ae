// The random values of an authorization request and the codecs around them.
#include "oauth/pkce.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "domain/types.h"
#include "net/form.h"
#include "oauth/redirect.h"
#include "oauth/token_response.h"

namespace quillbay::oauth {
namespace {

// RFC 3986 lists these 66 characters as unreserved; the distribution test uses the string both for
// membership and for its size.
const std::string unreserved = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~";

// The published pair pins the exact result. The generated verifier then checks the length alone: a
// SHA-256 digest has 32 bytes, 256 bits at 6 per character, which takes 43 characters once padding
// is dropped.
TEST(Pkce, ChallengeIsTheUnpaddedBase64urlOfTheSha256) {
  // RFC 7636, appendix B.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk"),
            "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM");
  const std::string verifier = new_code_verifier();
  EXPECT_EQ(code_challenge(verifier).size(), 43u);
}

// Inputs of one to six bytes cover each remainder modulo 3, so both places where padding would
// appear are tested. The last case has the sextets 62, 63, 62, 63, which plain Base64 would write
// as "+/+/" and which must come out as "-_-_" here.
TEST(Pkce, Base64urlMatchesTheRfcVectorsWithoutPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"f", "Zg"},          {"fo", "Zm8"},          {"foo", "Zm9v"},
      {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"}, {"\xfb\xff\xbf", "-_-_"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(base64url_encode(bytes), text) << text;
}

TEST(Pkce, VerifiersAre86UnreservedCharactersDrawnUniformly) {
  // Counts add up over all samples, 2000 × 86 = 172000 characters, so that chance variation stays
  // far inside the band checked below.
  std::map<char, int> seen;
  std::set<std::string> distinct;
  constexpr int samples = 2000;
  for (int i = 0; i < samples; ++i) {
    const std::string verifier = new_code_verifier();
    ASSERT_EQ(verifier.size(), 86u);
    distinct.insert(verifier);
    for (const char c : verifier) {
      ASSERT_NE(unreserved.find(c), std::string::npos) << c;
      ++seen[c];
    }
  }
  EXPECT_EQ(distinct.size(), static_cast<std::size_t>(samples));
  // About 2606 of each; a byte taken modulo 66 would make 8 of them a quarter rarer.
  ASSERT_EQ(seen.size(), unreserved.size());
  // The band runs from about 2215 to 2997. With a byte modulo 66, 256 = 3 × 66 + 58 leaves 8
  // characters with 3 chances in 256, or about 2016 hits, which falls below the lower bound.
  const double expected = samples * 86.0 / 66.0;
  for (const auto& [c, count] : seen) {
    EXPECT_GT(count, expected * 0.85) << c;
    EXPECT_LT(count, expected * 1.15) << c;
  }
}

TEST(RedirectSession, HoldsFreshValuesAndTheChallengeOfItsVerifier) {
  const OAuthRedirectSession first = new_redirect_session();
  const OAuthRedirectSession second = new_redirect_session();
  EXPECT_EQ(first.response_mode, "fragment");
  EXPECT_EQ(first.response_type, "code");
  EXPECT_EQ(first.code_challenge_method, "S256");
  // The verifier is sent later, at the token exchange, so a challenge made from any other value
  // would get the code refused there.
  EXPECT_EQ(first.code_challenge, code_challenge(first.code_verifier));
  EXPECT_NE(first.state, first.nonce);
  EXPECT_NE(first.state, second.state);
  EXPECT_NE(first.code_verifier, second.code_verifier);
}

// The key session_state ends in "state" but must not count as a second one, so keys are compared
// whole. Values are form-decoded: %2F becomes a slash and a plus sign a space.
TEST(RedirectCallback, TakesStateAndCodeOnceEachAndSkipsOtherKeys) {
  const RedirectCallback callback =
      decode_redirect_callback("state=s-1&session_state=x&code=a%2Fb+c&iss=http%3A%2F%2Fidp");
  EXPECT_EQ(callback.state, "s-1");
  EXPECT_EQ(callback.code, "a/b c");

  // The messages are compared exactly. The empty fragment lacks both fields and has to report
  // `state`, which fixes the order of the two checks.
  const std::pair<std::string, std::string> refused[] = {
      {"state=s", "missing field `code`"},
      {"code=c", "missing field `state`"},
      {"state=s&code=c&code=c", "duplicate field `code`"},
      {"state=s&state=s&code=c", "duplicate field `state`"},
      {"", "missing field `state`"},
  };
  for (const auto& [fragment, message] : refused) {
    try {
      decode_redirect_callback(fragment);
      ADD_FAILURE() << fragment;
    } catch (const domain::DecodeError& error) {
      EXPECT_EQ(std::string(error.what()), message);
    }
  }
  // A broken percent escape surfaces as the form decoder's own exception, not as a missing or
  // duplicate field.
  EXPECT_THROW(decode_redirect_callback("state=s&code=%zz"), net::FormDecodeError);
}

TEST(TokenResponse, ReadsTheThreeMembersAndIgnoresOthers) {
  const TokenResponse response =
      parse_token_response(R"({"access_token":"at","expires_in":300,"refresh_expires_in":1800,)"
                           R"("refresh_token":"rt","token_type":"Bearer","scope":"openid"})");
  EXPECT_EQ(response.access_token, "at");
  EXPECT_EQ(response.expires_in, 300u);
  EXPECT_EQ(response.refresh_token, "rt");
  // This is 2^64 - 1, the largest value that fits; a detour through a double or a signed integer
  // would change it.
  EXPECT_EQ(parse_token_response(
                R"({"access_token":"a","expires_in":18446744073709551615,"refresh_token":"r"})")
                .expires_in,
            18446744073709551615u);
}

// Each body breaks one rule: a missing, mistyped, negative, fractional or duplicate member, a
// lifetime of 2^64 that just overflows, cut-off JSON, an array, or no text at all. An exception
// other than DecodeError is not caught here and fails the test.
TEST(TokenResponse, RefusesWhatIsNoTokenResponseWithoutQuotingIt) {
  const std::string secret = "SECRET-TOKEN-VALUE";
  const std::string refused[] = {
      R"({"access_token":")" + secret + R"(","expires_in":300})",
      R"({"access_token":")" + secret + R"(","expires_in":"300","refresh_token":"r"})",
      R"({"access_token":")" + secret + R"(","expires_in":-1,"refresh_token":"r"})",
      R"({"access_token":")" + secret + R"(","expires_in":1.5,"refresh_token":"r"})",
      R"({"access_token":")" + secret +
          R"(","expires_in":18446744073709551616,"refresh_token":"r"})",
      R"({"access_token":7,"expires_in":300,"refresh_token":")" + secret + R"("})",
      R"({"access_token":")" + secret +
          R"(","access_token":"b","expires_in":300,"refresh_token":"r"})",
      R"({"access_token":")" + secret + R"(","expires_in":30)",
      R"([")" + secret + R"("])",
      "",
  };
  for (const std::string& body : refused) {
    try {
      parse_token_response(body);
      ADD_FAILURE() << body;
    } catch (const domain::DecodeError& error) {
      // JSON parsers tend to quote the input near the fault, so the message is searched for the
      // token.
      EXPECT_EQ(std::string(error.what()).find(secret), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace quillbay::oauth
