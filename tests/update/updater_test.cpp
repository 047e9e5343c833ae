#include "update/updater.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "fakes/fake_update.h"
#include "update/update_folder.h"

namespace quillbay::update {
namespace {

using fakes::FakeUpdateServer;
using fakes::UpdateFault;
using ::testing::HasSubstr;
using testing::InstallFolder;
using ::testing::Not;

// Large enough to arrive in several chunks.
std::string new_build() {
  std::string build = "#!/bin/sh\necho 'version 2.0.24'\n";
  for (int i = 0; build.size() < 300'000; ++i) build += "# filler line " + std::to_string(i) + "\n";
  return build;
}

// Collects progress events under a lock, so the sink may be called from another thread. The sink
// keeps a pointer to this object, which must outlive the sink's last call. Tests read the list
// without the lock, after the install call has returned.
struct Events {
  std::mutex mutex;
  std::vector<nlohmann::json> received;
  ProgressSink sink() {
    return [this](nlohmann::json event) {
      std::lock_guard lock(mutex);
      received.push_back(std::move(event));
    };
  }
};

class UpdaterTest : public ::testing::Test {
 protected:
  Updater updater_for(const FakeUpdateServer& server) const {
    // The running version is fixed at 2.0.23, so an offer of 2.0.24 is newer and one of 2.0.22 is
    // not.
    return Updater({server.endpoint(), server.pubkey(), "2.0.23", install_.executable()});
  }
  InstallFolder install_;
};

TEST_F(UpdaterTest, AsksTheEndpointWithTargetArchAndVersionInThisOrder) {
  FakeUpdateServer server(new_build());
  server.set_fault(UpdateFault::NoUpdate);
  // A null result means there is no update, which is not an error and throws nothing.
  EXPECT_TRUE(updater_for(server).check().is_null());
  ASSERT_EQ(server.check_queries().size(), 1u);
  EXPECT_EQ(server.check_queries()[0],
            "target=linux&arch=" + std::string(build_arch()) + "&version=2.0.23");
}

TEST_F(UpdaterTest, InstallsAVerifiedUpdateAndReportsItsProgress) {
  for (const bool legacy : {false, true}) {
    SCOPED_TRACE(legacy ? "plain signature" : "pre-hashed signature");
    // The first pass leaves the new build in the folder. Restoring the old bytes keeps the second
    // pass from succeeding on the first one's result.
    install_.write("old build");
    FakeUpdateServer server(new_build(), "2.0.24", legacy);
    Updater updater = updater_for(server);
    const nlohmann::json offer = updater.check();
    ASSERT_TRUE(offer.is_object());
    EXPECT_EQ(offer["version"], "2.0.24");
    EXPECT_EQ(offer["currentVersion"], "2.0.23");
    EXPECT_EQ(offer["date"], "2026-05-04T10:00:00Z");
    EXPECT_EQ(offer["body"], "Faster exports");
    ASSERT_TRUE(offer["rid"].is_number_unsigned());

    Events events;
    updater.download_and_install(offer["rid"].get<std::uint32_t>(), events.sink());
    // Comparing inside EXPECT_TRUE keeps a failure from printing two builds of over 300,000 bytes.
    EXPECT_TRUE(install_.contents() == server.build()) << "the program is not the new build";
    EXPECT_EQ(install_.mode(), 0755u);
    // A count of one shows that no download or backup file stayed beside the program.
    EXPECT_EQ(install_.entries(), 1u);

    ASSERT_GE(events.received.size(), 4u);  // Started, several chunks, Finished
    EXPECT_EQ(events.received.front()["event"], "Started");
    EXPECT_EQ(events.received.front()["data"]["contentLength"], server.build().size());
    EXPECT_EQ(events.received.back()["event"], "Finished");
    std::size_t received = 0;
    // Skips the first and last events: with four events, i takes 1 and 2. Writing i + 1 on the
    // left avoids an unsigned subtraction.
    for (std::size_t i = 1; i + 1 < events.received.size(); ++i) {
      EXPECT_EQ(events.received[i]["event"], "Progress");
      received += events.received[i]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, server.build().size());
    for (const auto& event : events.received) EXPECT_EQ(event["rid"], offer["rid"]);
  }
}

TEST_F(UpdaterTest, RefusesBrokenOrUnsafeOffersAtTheCheck) {
  const std::pair<UpdateFault, const char*> cases[] = {
      {UpdateFault::NotJson, "not a JSON object"},
      {UpdateFault::NoSignature, "no `signature`"},
      {UpdateFault::NoUrl, "no `url`"},
      {UpdateFault::LowerVersion, "2.0.22 is not newer"},
      {UpdateFault::EqualVersion, "2.0.23 is not newer"},
      {UpdateFault::PlainHttpUrl, "not an https address"},
  };
  FakeUpdateServer server(new_build());
  for (const auto& [fault, reason] : cases) {
    SCOPED_TRACE(reason);
    server.set_fault(fault);
    try {
      updater_for(server).check();
      // Reached only if check() returns. An exception of another type is not caught here and fails
      // the test.
      ADD_FAILURE() << "offered";
    } catch (const UpdateRefused& refused) {
      EXPECT_THAT(refused.what(), HasSubstr(reason));
    }
  }
  // The server is shared by all the cases, so this zero covers every one of them: a bad offer is
  // turned down before its build is fetched.
  EXPECT_EQ(server.downloads(), 0u);
  EXPECT_EQ(install_.contents(), "old build");
}

TEST_F(UpdaterTest, NeverInstallsWhatDoesNotVerifyOrArrivesBroken) {
  const std::pair<UpdateFault, const char*> cases[] = {
      {UpdateFault::OtherKey, "another key"},
      {UpdateFault::BadSignature, "does not match"},
      {UpdateFault::Tampered, "does not match"},
      {UpdateFault::CutShort, "could not be downloaded"},
  };
  FakeUpdateServer server(new_build());
  for (const auto& [fault, reason] : cases) {
    SCOPED_TRACE(reason);
    server.set_fault(fault);
    Updater updater = updater_for(server);
    const nlohmann::json offer = updater.check();
    // These faults must get through the check, otherwise the refusal below would not exercise the
    // install step.
    ASSERT_TRUE(offer.is_object());
    Events events;
    try {
      updater.download_and_install(offer["rid"].get<std::uint32_t>(), events.sink());
      ADD_FAILURE() << "installed";
    } catch (const UpdateRefused& refused) {
      EXPECT_THAT(refused.what(), HasSubstr(reason));
      // The message must not reveal the loopback address.
      EXPECT_THAT(refused.what(), Not(HasSubstr("127.0.0.1")));
    }
    EXPECT_EQ(install_.contents(), "old build");
    EXPECT_EQ(install_.entries(), 1u);
  }
}

TEST_F(UpdaterTest, RefusesAKeyThatIsNotTheBuildsAndAnUnknownHandle) {
  FakeUpdateServer server(new_build());
  Updater wrong_key({server.endpoint(), fakes::MinisignKey().public_key_setting(), "2.0.23",
                     install_.executable()});
  const auto offer = wrong_key.check();
  // The temporary Events lives until the end of the full expression, so it outlasts the call that
  // uses its sink.
  EXPECT_THROW(wrong_key.download_and_install(offer["rid"].get<std::uint32_t>(), Events().sink()),
               UpdateRefused);
  EXPECT_THROW(
      wrong_key.download_and_install(offer["rid"].get<std::uint32_t>() + 1, Events().sink()),
      UpdateRefused);
  EXPECT_EQ(install_.contents(), "old build");
}

TEST_F(UpdaterTest, RefusesAnUnsafeOrUnreachableEndpoint) {
  fakes::MinisignKey key;
  // Plain http is refused for a remote host, and ftp even for loopback. Loopback http passes the
  // address rule, so the third case gets as far as connecting and fails there.
  const std::pair<std::string, const char*> cases[] = {
      {"http://updates.example.com/check?target={{target}}", "not an https address"},
      {"ftp://127.0.0.1/check", "not an https address"},
      {"http://127.0.0.1:1/check?target={{target}}", "the update check failed"},
  };
  for (const auto& [endpoint, reason] : cases) {
    SCOPED_TRACE(endpoint);
    try {
      Updater({endpoint, key.public_key_setting(), "2.0.23", install_.executable()}).check();
      ADD_FAILURE() << "checked";
    } catch (const UpdateRefused& refused) {
      EXPECT_THAT(refused.what(), HasSubstr(reason));
      EXPECT_THAT(refused.what(), Not(HasSubstr("127.0.0.1")));
    }
  }
}

}  // namespace
}  // namespace quillbay::update
