/*
 * Signs a small build with freshly made key pairs and checks which combinations of key, signature
 * and data verify. Text first goes through parse_public_key and parse_signature, and verify then
 * either returns the trusted comment or throws SignatureError. The refusal tests change one input
 * at a time and compare the reason, so that each check inside verify is reached on its own. All
 * tests share two key pairs, which exist only while the suite runs.
 */
#include "update/minisign.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>

#include "fakes/fake_update.h"

namespace quillbay::update {
namespace {

using fakes::MinisignKey;
using fakes::to_base64;
using ::testing::HasSubstr;

const std::string build = "#!/bin/sh\necho 'a new build'\n";

// The pairs are made once for the suite. Until SetUpTestSuite has run both pointers are null, so
// they may be used in test bodies but not in static initialisers.
class MinisignTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    key_ = new MinisignKey;
    other_ = new MinisignKey;
  }
  static void TearDownTestSuite() {
    delete key_;
    delete other_;
  }
  static MinisignKey* key_;
  static MinisignKey* other_;
};
MinisignKey* MinisignTest::key_ = nullptr;
MinisignKey* MinisignTest::other_ = nullptr;

// Counts lines from 0; in a signature file, 1 is the signature, 2 the trusted comment and 3 the
// signature over both. Only text ended by a newline counts as a line, so an unfinished tail is
// dropped. An index past the end throws from at().
std::string replace_line(const std::string& file, std::size_t index, const std::string& line) {
  std::vector<std::string> lines;
  std::string current;
  for (const char c : file) {
    if (c == '\n') {
      lines.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  lines.at(index) = line;
  std::string joined;
  for (const auto& each : lines) joined += each + "\n";
  return joined;
}

// "ED" signs a hash of the data and "Ed" the data itself; parsing must report which one applies,
// because verify depends on it.
TEST_F(MinisignTest, VerifiesBothSignatureForms) {
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "Ed" : "ED");
    const Signature signature =
        parse_signature(key_->sign(build, "timestamp:1\tfile:quillbay", legacy));
    EXPECT_EQ(signature.prehashed, !legacy);
    EXPECT_EQ(verify(parse_public_key(key_->public_key_setting()), signature, build),
              "timestamp:1\tfile:quillbay");
  }
}

TEST_F(MinisignTest, ReadsTheKeyAndSignatureInEachForm) {
  const std::string file = key_->public_key_file();
  // The key line alone, without the comment line above it.
  const std::string key_line = file.substr(file.find('\n') + 1);
  const std::string signature = key_->sign(build, "forms");
  const PublicKey from_setting = parse_public_key(key_->public_key_setting());
  for (const std::string& form : {file, key_line}) {
    const PublicKey key = parse_public_key(form);
    EXPECT_EQ(key.key_id, from_setting.key_id);
    EXPECT_EQ(key.key, from_setting.key);
  }
  EXPECT_NO_THROW(verify(from_setting, parse_signature(to_base64(signature)), build));
  EXPECT_NO_THROW(verify(from_setting, parse_signature(signature), build));
}

TEST_F(MinisignTest, RefusesWhatDoesNotVerify) {
  // `build` is signed first and altered afterwards, so the signature is genuine and belongs to the
  // unaltered data. `reason` is the part of the message that shows which check refused.
  struct Case {
    const char* name;
    bool legacy;
    std::function<std::string(const std::string&)> alter_data;
    std::function<std::string(const std::string&)> alter_signature;
    std::function<PublicKey()> key;
    const char* reason;
  };
  const auto same = [](const std::string& text) { return text; };
  const auto right_key = [] { return parse_public_key(key_->public_key_setting()); };
  const auto flip_one_byte = [](std::string data) {
    // `build` has 29 bytes, so byte 14 changes: the space after "echo" becomes "!". The length
    // stays the same.
    data[data.size() / 2] ^= 0x01;
    return data;
  };
  // The signature over the data stays valid, so only the check of the trusted comment can refuse.
  const auto change_comment = [](const std::string& file) {
    return replace_line(file, 2, "trusted comment: timestamp:2\tfile:quillbay");
  };
  const Case cases[] = {
      {"tampered, pre-hashed", false, flip_one_byte, same, right_key, "does not match"},
      {"tampered, plain", true, flip_one_byte, same, right_key, "does not match"},
      {"cut short", false, [](const std::string& d) { return d.substr(0, d.size() - 1); }, same,
       right_key, "does not match"},
      {"another key pair", false, same, same,
       [] { return parse_public_key(other_->public_key_setting()); }, "another key"},
      {"same key id, another key", false, same, same,
       [] {
         // Keeps the key id of key_ but takes the key bytes of other_. The comparison of ids
         // passes, and the signature check itself has to refuse.
         PublicKey key = parse_public_key(key_->public_key_setting());
         key.key = parse_public_key(other_->public_key_setting()).key;
         return key;
       },
       "does not match"},
      {"trusted comment altered, pre-hashed", false, same, change_comment, right_key,
       "trusted comment"},
      {"trusted comment altered, plain", true, same, change_comment, right_key, "trusted comment"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string signature =
        c.alter_signature(key_->sign(build, "timestamp:1\tfile:quillbay", c.legacy));
    try {
      // Parsing also throws SignatureError, so the reason below must be compared: it shows that
      // verify refused, not the parser.
      verify(c.key(), parse_signature(signature), c.alter_data(build));
      ADD_FAILURE() << "verified";
    } catch (const SignatureError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.reason));
    }
  }
}

TEST_F(MinisignTest, RefusesAnAlgorithmSwapOfTheSameSignature) {
  // "ED" relabelled "Ed" (and back) must not verify: the signed message differs.
  for (const bool legacy : {false, true}) {
    const std::string file = key_->sign(build, "swap", legacy);
    Signature signature = parse_signature(file);
    signature.prehashed = !signature.prehashed;
    EXPECT_THROW(verify(parse_public_key(key_->public_key_setting()), signature, build),
                 SignatureError);
  }
}

TEST_F(MinisignTest, RefusesUnreadableKeysAndSignatures) {
  const std::string good = key_->sign(build, "fine");
  // Each text breaks one part of the format. rfind is needed for the last one, because "untrusted
  // comment" on the first line contains "trusted comment" too.
  for (const std::string& text :
       {std::string(), std::string("not base64 at all!"), replace_line(good, 1, "AAAA"),
        replace_line(good, 3, "short"), replace_line(good, 2, "untrusted comment: no trusted one"),
        good.substr(0, good.rfind("trusted comment"))}) {
    EXPECT_THROW(parse_signature(text), SignatureError) << text;
  }
  const std::string file = key_->public_key_file();
  // The last text has the full 42 bytes of a key but not the algorithm mark "Ed" at its start, so
  // length alone must not be enough.
  for (const std::string& text :
       {std::string(), std::string("RWQ="), to_base64("untrusted comment: x\nAAAA\n"),
        "untrusted comment: x\n" + to_base64(std::string(42, 'E'))}) {
    EXPECT_THROW(parse_public_key(text), SignatureError) << text;
  }
}

}  // namespace
}  // namespace quillbay::update
