// The engine with the product's own settings: whatever the peers do, a
// cancel ends the job within the grace, and a PDF that barely moves fails its
// document.
#include <functional>

#include "download/support.h"
#include "support/eventually.h"

namespace quillbay::download::testing {
namespace {

class Bounds : public EngineTest {
 protected:
  std::int64_t documents_in(int state) {
    return count("SELECT count(*) FROM documents WHERE state = ?", {std::int64_t{state}});
  }

  static bool any_partial_file(const std::filesystem::path& folder) {
    const auto files = files_below(folder);
    return std::any_of(files.begin(), files.end(),
                       [](const std::string& file) { return file.ends_with(".part"); });
  }
};

// Where the three documents under way wait when the job is cancelled.
enum class SilentPeer { SwidocUpload, PdfLink, PdfFile };

struct SilentCase {
  const char* name;
  SilentPeer peer;
};

class CancelUnderASilentPeer : public Bounds, public ::testing::WithParamInterface<SilentCase> {
 protected:
  // Makes the peer silent; whether it has the three requests of the documents under way.
  std::function<bool()> silence(SilentPeer peer) {
    const auto three_to = [this](std::string prefix) {
      return [this, prefix] { return api_.requests_to(prefix).size() == 3; };
    };
    switch (peer) {
      case SilentPeer::SwidocUpload:
        swidoc_.set_silent(true);
        return [this] { return swidoc_.uploads().size() == 3; };
      case SilentPeer::PdfLink:
        api_.add_fault("/webapi/accounts/*/receipts/*", {.hang = true});
        return three_to("/webapi/accounts/" + std::string(tenant) + "/receipts/");
      case SilentPeer::PdfFile:
        api_.add_fault("/files/*", {.hang = true});
        return three_to("/files/");
    }
    return [] { return false; };
  }
};

TEST_P(CancelUnderASilentPeer, EndsTheDocumentsUnderWayCancelledAfterTheGrace) {
  start_shell(true, true);
  add_receipts(5);
  const auto held = silence(GetParam().peer);
  const std::uint32_t id = start_job(config(255));
  ASSERT_TRUE(quillbay::testing::eventually(held, 20s));

  // Bounded by the product's grace; the limit only keeps a broken build from hanging.
  const auto cancelled = shell().call("download_cancel", json::object(), 90s);
  ASSERT_TRUE(cancelled.ok) << cancelled.text;
  // The job has ended when the cancel returns: its rows are final.
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 4);
  EXPECT_EQ(count("SELECT count(*) FROM downloads WHERE ended_at IS NULL"), 0);
  EXPECT_EQ(documents_in(4), 3);
  EXPECT_EQ(documents_in(0), 2);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state IN (1, 2, 3)"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 4 AND ended_at IS NULL"), 0);
  // An aborted transfer is no failure of the document: no message.
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 0);
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 4);
  EXPECT_EQ(done["code"], nullptr);
  EXPECT_EQ(done["status"], (json{{"total", 5},
                                  {"pending", 5},
                                  {"running", 0},
                                  {"failed", 0},
                                  {"done", 0},
                                  {"warnings", 0},
                                  {"errors", 0}}));
  std::size_t cancelled_events = 0;
  for (const auto& [name, payload] : events_of(id)) {
    if (name == "download_status" && payload["state"] == 4) ++cancelled_events;
  }
  EXPECT_EQ(cancelled_events, 3u);
  EXPECT_FALSE(any_partial_file(destination_));

  // A retry takes up the cancelled documents with the ones never begun.
  swidoc_.set_silent(false);
  api_.clear_faults();
  EXPECT_TRUE(shell().call("download_retry", {{"downloadId", id}}).ok);
  const json retried = wait_done_count(id, 2);
  EXPECT_EQ(retried["state"], 2);
  EXPECT_EQ(retried["status"]["total"], 5);
  EXPECT_EQ(retried["status"]["done"], 5);
  EXPECT_EQ(documents_in(2), 5);
}

INSTANTIATE_TEST_SUITE_P(Peers, CancelUnderASilentPeer,
                         ::testing::Values(SilentCase{"swidoc_upload", SilentPeer::SwidocUpload},
                                           SilentCase{"pdf_link", SilentPeer::PdfLink},
                                           SilentCase{"pdf_file", SilentPeer::PdfFile}),
                         [](const auto& test_case) { return test_case.param.name; });

// A start over a job whose uploads hang stops that job the same way, and only
// then writes the new job's row.
TEST_F(Bounds, AStartOverAJobUnderASilentSwidocEndsItAfterTheGrace) {
  start_shell(true, true);
  add_receipts(5);
  swidoc_.set_silent(true);
  const std::uint32_t first = start_job(config(255));
  ASSERT_TRUE(quillbay::testing::eventually([&] { return swidoc_.uploads().size() == 3; }, 20s));

  const auto started = shell().call("download_start", {{"config", config()}}, 90s);
  ASSERT_TRUE(started.ok) << started.text;
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{first}}), 4);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE download_id = ? AND state = 4",
                  {std::int64_t{first}}),
            3);
  const json done = wait_done(started.value.get<std::uint32_t>());
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["done"], 5);
}

TEST_F(Bounds, APdfTricklingFarBelowAnyUsableSpeedFailsItsDocument) {
  start_shell(true, true);
  add_receipts(1);
  api_.set_made_up_file_size(4096);  // at 10 bytes/s, minutes of transfer
  api_.add_fault("/files/*", {.trickle = 100ms});
  const std::uint32_t id = start_job(config());

  // The product's low-speed window is 30 s; the limit only keeps a broken build from hanging.
  const json done = wait_done(id, 150s);
  EXPECT_EQ(done["state"], 3);
  EXPECT_EQ(done["status"]["failed"], 1);
  const auto messages = rows("SELECT severity, code FROM messages");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(messages[0].at("severity")), 2);
  // The answer had begun: the fetch's own code, not a network issue.
  EXPECT_EQ(std::get<std::string>(messages[0].at("code")), "download/fetch-failed");
  EXPECT_EQ(documents_in(3), 1);
  EXPECT_TRUE(files_below(destination_).empty());
}

}  // namespace
}  // namespace quillbay::download::testing
