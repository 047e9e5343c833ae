/*
 * Checks the form codec in both directions: pairs to "a=1&b=2" text and back. Two tables drive the
 * parameterised tests, one case per rule, and a case's name becomes part of the test's name.
 * Broken escapes must throw FormDecodeError without quoting the input. A last test sends awkward
 * pairs through both functions and expects them back unchanged.
 */
#include "net/form.h"

#include <gtest/gtest.h>

namespace quillbay::net {
namespace {

// The name must be unique in its table and made of letters, digits and underscores, because
// GoogleTest builds the test name from it.
struct EncodeCase {
  const char* name;
  FormPairs pairs;
  std::string encoded;
};

class FormEncodeTest : public ::testing::TestWithParam<EncodeCase> {};

// FormPairs is compared as a sequence, so a changed order fails as well as a changed value.
TEST_P(FormEncodeTest, WritesThePairsInOrder) {
  EXPECT_EQ(form_encode(GetParam().pairs), GetParam().encoded);
}

// Letters, digits and "*-._" stay, a space becomes "+", and other bytes become "%" with two
// upper-case hex digits. Escaping goes by UTF-8 byte, so "ü" gives two escapes, %C3%BC.
INSTANTIATE_TEST_SUITE_P(
    Table, FormEncodeTest,
    ::testing::Values(
        EncodeCase{"nothing", {}, ""},
        EncodeCase{"order_kept", {{"username", "a"}, {"password", "b"}}, "username=a&password=b"},
        EncodeCase{"space_becomes_plus", {{"scope", "openid email"}}, "scope=openid+email"},
        EncodeCase{"kept_as_is", {{"k", "AZaz09*-._"}}, "k=AZaz09*-._"},
        EncodeCase{"reserved", {{"k", "&=+?#/%:;@,"}}, "k=%26%3D%2B%3F%23%2F%25%3A%3B%40%2C"},
        EncodeCase{"tilde_and_marks", {{"k", "~!'()"}}, "k=%7E%21%27%28%29"},
        EncodeCase{"url_value",
                   {{"redirect_uri", "https://web.example/oauthcb"}},
                   "redirect_uri=https%3A%2F%2Fweb.example%2Foauthcb"},
        EncodeCase{"non_ascii", {{"name", "Zürich é"}}, "name=Z%C3%BCrich+%C3%A9"},
        EncodeCase{"control_bytes", {{"k", "a\r\nb\t"}}, "k=a%0D%0Ab%09"},
        EncodeCase{"empty_values", {{"otp", ""}, {"login", "Anmelden"}}, "otp=&login=Anmelden"},
        EncodeCase{"keys_encoded_too", {{"a b&", "c"}}, "a+b%26=c"},
        EncodeCase{"empty_key", {{"", "v"}}, "=v"}),
    [](const auto& test) { return test.param.name; });

struct DecodeCase {
  const char* name;
  std::string text;
  FormPairs pairs;
};

class FormDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FormDecodeTest, ReadsThePairsInOrder) {
  EXPECT_EQ(form_decode(GetParam().text), GetParam().pairs);
}

// "+" is read as a space and "%2B" as a plus, so "a%2Bb+c%3D" gives "a+b c=". Splitting comes
// before unescaping, or "k=%26%3D" would fall apart at its own "&" and "=".
INSTANTIATE_TEST_SUITE_P(
    Table, FormDecodeTest,
    ::testing::Values(DecodeCase{"nothing", "", {}},
                      DecodeCase{"callback_fragment",
                                 "state=s-1&session_state=x&code=a%2Bb+c%3D",
                                 {{"state", "s-1"}, {"session_state", "x"}, {"code", "a+b c="}}},
                      DecodeCase{"missing_equals_and_empty_value", "a&b=", {{"a", ""}, {"b", ""}}},
                      DecodeCase{"empty_pieces_skipped", "&&a=1&", {{"a", "1"}}},
                      DecodeCase{"first_equals_splits", "a=1=2", {{"a", "1=2"}}},
                      DecodeCase{"repeated_keys_kept", "a=1&a=2", {{"a", "1"}, {"a", "2"}}},
                      DecodeCase{"hex_any_case", "%C3%a9=%c3%A9", {{"é", "é"}}},
                      DecodeCase{"encoded_separators", "k=%26%3D", {{"k", "&="}}}),
    [](const auto& test) { return test.param.name; });

// The cases are a "%" at the end, one with a single digit, one with letters that are not hex, and
// one inside a key.
TEST(FormDecode, RefusesBrokenEscapesWithoutQuotingTheText) {
  for (const std::string text :
       {"code=secret%", "code=secret%4", "code=secret%zz", "%g1secret=b"}) {
    try {
      form_decode(text);
      ADD_FAILURE() << "accepted " << text;
    } catch (const FormDecodeError& error) {
      EXPECT_EQ(std::string(error.what()).find("secret"), std::string::npos) << error.what();
    }
  }
}

TEST(FormCodec, DecodingUndoesEncoding) {
  // The empty pair is written as a lone "=", which is not an empty piece and so is not skipped.
  // The literal "%20~*" becomes "%2520%7E*" and must not come back as a space.
  const FormPairs pairs{{"a b", "x+y"}, {"", ""}, {"ü&=", "%20~*"}, {"k", "line\nbreak"}};
  EXPECT_EQ(form_decode(form_encode(pairs)), pairs);
}

}  // namespace
}  // namespace quillbay::net
