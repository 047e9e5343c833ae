// The Secret Service store against a real gnome-keyring-daemon on a private bus.
#include "platform/credentials/secret_service_store.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "lib/configuration.h"
#include "support/private_keyring.h"

namespace quillbay {
namespace {

using platform::credentials::CredentialEntry;
using platform::credentials::CredentialError;
using platform::credentials::SecretServiceStore;

const std::string service(lib::identifier);

CredentialEntry entry() { return {service, "swidoc", "Quillbay: Swidoc API token"}; }

class SecretServiceStoreTest : public ::testing::Test {
 protected:
  // The keyring is shared by the whole process, so an entry left by an earlier test would still be
  // there. This relies on remove() accepting a missing entry, which the first test checks.
  void SetUp() override { store.remove(); }

  // Declared before the store, so the keyring is obtained before the store is built.
  testing::PrivateKeyring& keyring = testing::process_keyring();
  SecretServiceStore store{entry()};
};

TEST_F(SecretServiceStoreTest, WritesReplacesReadsAndRemovesTheOneEntry) {
  EXPECT_EQ(store.read(), std::nullopt);
  store.write("first-token");
  store.write("second-token");
  EXPECT_EQ(store.read(), "second-token");
  // Looks the entry up with a separate tool, so an error that write() and read() share cannot
  // hide.
  EXPECT_EQ(keyring.secret_tool_lookup(service, "swidoc"), "second-token");
  // Another user name of the same service is another entry.
  EXPECT_EQ(keyring.secret_tool_lookup(service, "other"), std::nullopt);

  store.remove();
  EXPECT_EQ(store.read(), std::nullopt);
  EXPECT_EQ(keyring.secret_tool_lookup(service, "swidoc"), std::nullopt);
  EXPECT_NO_THROW(store.remove());
}

TEST_F(SecretServiceStoreTest, ReadsAnEntryWrittenByAnotherProgram) {
  keyring.secret_tool_store(service, "swidoc", "from-secret-tool");
  EXPECT_EQ(store.read(), "from-secret-tool");
}

TEST_F(SecretServiceStoreTest, RefusesASecretThatIsNotText) {
  // The explicit length 4 keeps the zero byte and the z after it; without it the string would end
  // after two bytes. The byte 0xff never occurs in valid UTF-8.
  keyring.secret_tool_store(service, "swidoc", std::string("\xff\xfe\x00z", 4));
  EXPECT_THROW(store.read(), CredentialError);
}

TEST_F(SecretServiceStoreTest, KeepsLongAndNonAsciiSecretsWhole) {
  const std::string long_secret(4000, 'k');
  store.write(long_secret);
  EXPECT_EQ(store.read(), long_secret);
  // The ö takes two bytes in UTF-8, so this six-byte secret has five characters. It also replaces
  // a much longer one, so leftovers of the old value would show.
  store.write("t\xc3\xb6ken");
  EXPECT_EQ(store.read(), "t\xc3\xb6ken");
}

// With no keyring running every operation fails, and says so without the
// secret; once it runs again the entry is back.
TEST_F(SecretServiceStoreTest, FailsWhileNoKeyringRunsAndFindsTheEntryAfter) {
  store.write("kept-token");
  {
    // Lives until the end of this block, so the last read of the test runs with the keyring back.
    testing::KeyringStopped stopped;
    // Each lambda has its own type; std::function gives them a common one, so a single loop can
    // cover all three operations.
    for (const auto& operation : {std::function<void()>([&] { store.read(); }),
                                  std::function<void()>([&] { store.write("secret-token"); }),
                                  std::function<void()>([&] { store.remove(); })}) {
      try {
        operation();
        // Records the failure without leaving the loop, so the remaining operations are still
        // tried.
        ADD_FAILURE() << "no failure";
      } catch (const CredentialError& error) {
        const std::string text = error.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check.
        EXPECT_EQ(text.rfind("CredentialError { operation: ", 0), 0u) << text;
        EXPECT_EQ(text.find("secret-token"), std::string::npos) << text;
      }
    }
  }
  EXPECT_EQ(store.read(), "kept-token");
}

}  // namespace
}  // namespace quillbay
