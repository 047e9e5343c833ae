// One job at a time: start, retry and cancel stop the running job and wait
// for its end; the sign-in check comes first.
#include "analytics/analytics.h"
#include "download/support.h"
#include "fakes/fake_analytics.h"

namespace quillbay::download::testing {
namespace {

class Commands : public EngineTest {};

TEST_F(Commands, StartAndRetryRequireTheAbaninjaSignIn) {
  start_shell(false);
  for (const auto& [command, args] : std::vector<std::pair<std::string, json>>{
           {"download_start", {{"config", config()}}}, {"download_retry", {{"downloadId", 1}}}}) {
    const auto result = shell().call(command, args);
    EXPECT_FALSE(result.ok);
    // No download 1 exists, yet the retry answers with the sign-in code and not with
    // download/sqlite-failed, so the sign-in is checked before the row is looked up.
    EXPECT_EQ(result.value, (json{{"code", "abaninja/login-required"}})) << command;
  }
  // A refused command leaves no trace: no row was written and the API saw no request.
  EXPECT_EQ(count("SELECT count(*) FROM downloads"), 0);
  EXPECT_TRUE(api_.requests().empty());
}

TEST_F(Commands, ArgumentsThatDoNotDecodeAreRefusedByTheShell) {
  start_shell();
  json bad_swidoc = config();
  bad_swidoc["swidoc"] = 7;
  // Each case breaks the decoding in its own way: a missing config, a setting out of range, a
  // negative id, a fraction, and 4294967296, which is 2^32 and so one more than a 32-bit id can
  // hold.
  for (const auto& [command, args] : std::vector<std::pair<std::string, json>>{
           {"download_start", json::object()},
           {"download_start", {{"config", bad_swidoc}}},
           {"download_retry", {{"downloadId", -1}}},
           {"download_retry", {{"downloadId", 1.5}}},
           {"download_retry", {{"downloadId", 4294967296}}}}) {
    const auto result = shell().call(command, args);
    EXPECT_FALSE(result.ok);
    // A decoding refusal is a plain string, whereas a command that ran and failed answers with an
    // object holding a code. That difference shows the command itself was not entered.
    EXPECT_TRUE(result.value.is_string()) << command << " " << args << " " << result.value;
  }
  EXPECT_EQ(count("SELECT count(*) FROM downloads"), 0);
}

TEST_F(Commands, CancelWithNothingRunningOrAfterTheEndEmitsNothing) {
  start_shell();
  EXPECT_EQ(shell().call("download_cancel").value, nullptr);
  const std::uint32_t id = start_job(config());
  wait_done(id);
  EXPECT_EQ(shell().call("download_cancel").value, nullptr);
  EXPECT_EQ(shell().call("download_cancel").value, nullptr);
  // Gives a stray event time to arrive before the count. The single event expected is the job's
  // own download_done, as a job without documents has no status to report.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(events_of(id).size(), 1u);
}

TEST_F(Commands, CancelWaitsForTheThreeDocumentsUnderWayAndLeavesTheRestPending) {
  start_shell();
  add_receipts(10);
  // The delay keeps the first three files in transfer while the cancel comes in; with instant
  // answers the job could be over before it.
  api_.add_fault("/files/*", {.delay = 400ms});
  const std::uint32_t id = start_job(config());
  ASSERT_TRUE(wait_running(id, 3));
  EXPECT_EQ(shell().call("download_cancel").value, nullptr);
  // The cancel returned after the job's end: its rows are final already.
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 4);
  // Of ten documents three were under way, so 10 - 3 = 7 stay in state 0. The three are allowed to
  // finish and end in state 2, not cancelled, because 400 ms is well within the grace.
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 0"), 7);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 2"), 3);
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 4);
  EXPECT_EQ(done["status"]["done"], 3);
  EXPECT_EQ(done["status"]["pending"], 7);
  EXPECT_EQ(done["status"]["running"], 0);
  EXPECT_EQ(events_of(id).back().first, "download_done");

  // The retry takes up exactly the seven that were never taken.
  api_.clear_faults();
  EXPECT_EQ(shell().call("download_retry", {{"downloadId", id}}).value, nullptr);
  const json retried = wait_done_count(id, 2);
  EXPECT_EQ(retried["state"], 2);
  // The counters of a retry cover what that run took up, 7 here, and not the 10 documents of the
  // whole job.
  EXPECT_EQ(retried["status"]["total"], 7);
  EXPECT_EQ(retried["status"]["done"], 7);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 2"), 10);
  EXPECT_EQ(count("SELECT count(*) FROM downloads"), 1);
  // 3 files from the first run and 7 from the retry make 10 requests, so no file was fetched
  // twice.
  EXPECT_EQ(api_.requests_to("/files").size(), 10u);
}

TEST_F(Commands, ACancelDuringTheListingStopsItBeforeTheNextKind) {
  start_shell();
  add_every_kind();
  // Holds the receipts listing open long enough for the cancel to fall inside it.
  api_.add_fault("*/reports/receipts", {.delay = 600ms});
  const std::uint32_t id = start_job(config());
  // Polls until the fake has seen the receipts request, so that the cancel cannot come before the
  // listing began. The deadline ends the loop if the request never arrives.
  const auto until = std::chrono::steady_clock::now() + 10s;
  while (
      api_.requests_to("/webapi/accounts/" + std::string(tenant) + "/pagination/reports/receipts")
          .empty() &&
      std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(shell().call("download_cancel").value, nullptr);
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 4);
  // The listing was cut short, so nothing counts towards the total and no document row is stored,
  // not even for kinds already listed.
  EXPECT_EQ(done["status"]["total"], 0);
  EXPECT_TRUE(
      api_.requests_to("/webapi/accounts/" + std::string(tenant) + "/pagination/reports/invoices")
          .empty());
  EXPECT_TRUE(api_.requests_to("/files").empty());
  EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 4);

  // Its retry has the listing still to do.
  api_.clear_faults();
  EXPECT_EQ(shell().call("download_retry", {{"downloadId", id}}).value, nullptr);
  const json retried = wait_done_count(id, 2);
  EXPECT_EQ(retried["state"], 2);
  // The number of kinds is left open here; the next check asks that whatever was listed is also
  // done.
  EXPECT_GT(retried["status"]["done"], 0);
  EXPECT_EQ(retried["status"]["done"], retried["status"]["total"]);
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 2);
}

TEST_F(Commands, AStartStopsTheRunningJobBeforeItWritesItsRow) {
  start_shell();
  add_receipts(6);
  api_.add_fault("/files/*", {.delay = 300ms});
  const std::uint32_t first = start_job(config());
  ASSERT_TRUE(wait_running(first, 1));
  // This call returns only after the first job has been stopped, which is why the first job's row
  // can be read right below without waiting.
  const std::uint32_t second = start_job(config());
  EXPECT_GT(second, first);
  // The first job ended, cancelled, before the second's row was written.
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{first}}), 4);
  EXPECT_EQ(wait_done(first)["state"], 4);
  EXPECT_EQ(events_of(first).back().first, "download_done");
  const auto ended = rows("SELECT ended_at FROM downloads WHERE id = ?", {std::int64_t{first}});
  const auto started =
      rows("SELECT started_at FROM downloads WHERE id = ?", {std::int64_t{second}});
  // The times are compared as text. That follows the order in time because both are in UTC with
  // the same layout, and a shorter fraction still sorts first: the plus sign of the offset comes
  // before the point and before the digits.
  EXPECT_LE(std::get<std::string>(ended[0].at(0)), std::get<std::string>(started[0].at(0)));
  // Takes the delay off the requests still to come, so the second job need not crawl through its
  // six files.
  api_.clear_faults();
  EXPECT_EQ(wait_done(second)["state"], 2);
}

TEST_F(Commands, RetryOfUnknownOrUnreadableJobsFailsAndStopsTheRunningOne) {
  start_shell();
  add_receipts(4);
  api_.add_fault("/files/*", {.delay = 300ms});
  const std::uint32_t running = start_job(config());
  ASSERT_TRUE(wait_running(running, 1));
  const auto unknown = shell().call("download_retry", {{"downloadId", 999}});
  EXPECT_EQ(unknown.value, (json{{"code", "download/sqlite-failed"}}));
  // The running job is stopped before the wanted row is looked up, so even a retry that fails ends
  // it.
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{running}}), 4);
  EXPECT_EQ(wait_done(running)["state"], 4);

  // 7 is no valid archive setting; download_start refuses it as an argument too. Here it sits in
  // the stored row, so the retry fails while reading the job back and gives the same code as for a
  // missing row.
  database()->execute("UPDATE downloads SET swidoc = 7 WHERE id = ?", {std::int64_t{running}});
  const auto unreadable = shell().call("download_retry", {{"downloadId", running}});
  EXPECT_EQ(unreadable.value, (json{{"code", "download/sqlite-failed"}}));
  EXPECT_EQ(shell().call("download_cancel").value, nullptr);
}

TEST_F(Commands, RetryOfTheRunningJobStopsItAndRunsItsRestWithItsStoredSettings) {
  start_shell();
  add_receipts(8);
  // The fault wears off after three requests, so it slows the first run's three workers and leaves
  // the retry at full speed.
  api_.add_fault("/files/*", {.delay = 200ms, .times = 3});
  const std::uint32_t id = start_job(config(0));
  ASSERT_TRUE(wait_running(id, 3));
  EXPECT_EQ(shell().call("download_retry", {{"downloadId", id}}).value, nullptr);
  // Both runs share one id, so their ends are told apart by counting download_done events: the
  // first belongs to the stopped run, the second to the retry.
  EXPECT_EQ(wait_done_count(id, 1)["state"], 4);
  EXPECT_EQ(wait_done_count(id, 2)["state"], 2);
  // The three documents finished by the stopped run and the five left to the retry add up to 8.
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 2"), 8);
  EXPECT_EQ(count("SELECT count(*) FROM downloads"), 1);
  EXPECT_TRUE(swidoc_.requests().empty());  // stored with archiving off
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 2);
}

TEST_F(Commands, RetryOfAJobWithNothingLeftEndsDoneWithEveryCounterZero) {
  start_shell();
  add_every_kind();
  const std::uint32_t id = start_job(config());
  wait_done(id);
  const auto first_end = rows("SELECT ended_at FROM downloads WHERE id = ?", {std::int64_t{id}});
  EXPECT_EQ(shell().call("download_retry", {{"downloadId", id}}).value, nullptr);
  const json again = wait_done_count(id, 2);
  EXPECT_EQ(again["state"], 2);
  EXPECT_EQ(again["status"]["total"], 0);
  const auto second_end = rows("SELECT ended_at FROM downloads WHERE id = ?", {std::int64_t{id}});
  // Even a run with nothing to do writes a new end time into the job's row.
  EXPECT_NE(std::get<std::string>(first_end[0].at(0)), std::get<std::string>(second_end[0].at(0)));
  // All five requests stem from the first run; the retry fetched nothing.
  EXPECT_EQ(api_.requests_to("/files").size(), 5u);
}

TEST_F(Commands, ThePageDeletingAJobsRowsWhileItRunsLosesNothingElse) {
  start_shell();
  add_receipts(6);
  // Keeps the job busy while the three deletes go through.
  api_.add_fault("/files/*", {.delay = 150ms});
  const std::uint32_t id = start_job(config());
  ASSERT_TRUE(wait_running(id, 1));
  // The page's own statements, through its SQL plugin.
  for (const char* query :
       {"DELETE FROM documents WHERE download_id = ?", "DELETE FROM messages WHERE download_id = ?",
        "DELETE FROM downloads WHERE id = ?"}) {
    const auto deleted = shell().call("plugin:sql|execute",
                                      {{"db", connection}, {"query", query}, {"values", {id}}});
    ASSERT_TRUE(deleted.ok) << deleted.value;
  }
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 2);
  // The counters do not come from the table: all six documents are reported done although their
  // rows are gone.
  EXPECT_EQ(done["status"]["done"], 6);
  EXPECT_EQ(files_below(destination_).size(), 6u);
  // State changes written after the delete find no row to update, and the job must not insert its
  // row anew.
  EXPECT_EQ(count("SELECT count(*) FROM downloads WHERE id = ?", {std::int64_t{id}}), 0);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE download_id = ?", {std::int64_t{id}}), 0);
}

// Analytics is started once per process, so the job runs in a child of its own.
TEST_F(Commands, AJobTellsAnalyticsItsStartItsRetryAndEachEnd) {
  // The threadsafe style starts the test binary afresh for the child. A bare fork would copy only
  // the calling thread, which does not suit code that runs workers.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        fakes::FakeAnalytics analytics;
        quillbay::analytics::init_analytics({analytics.endpoint(),
                                             "phc_test0000000000000000000000000000000000000000",
                                             "Quillbay", "2.0.23"});
        start_shell();
        add_receipts(3);
        api_.add_fault("/files/*", {.status = 404, .times = 1});
        const std::uint32_t id = start_job(config());
        wait_done(id);
        EXPECT_TRUE(shell().call("download_retry", {{"downloadId", id}}).ok);
        wait_done_count(id, 2);
        EXPECT_EQ(analytics.wait_for(6, 30s), 6u);
        std::vector<std::string> events;
        std::vector<json> ended;
        for (const auto& record : analytics.records()) {
          events.push_back(record["event"]);
          if (record["event"] == "Download Ended") {
            EXPECT_EQ(record["properties"]["Download ID"], id);
            ended.push_back(json::parse(record["properties"].dump()));
          }
        }
        // The failed document is reported as an exception before its job ends.
        EXPECT_EQ(events, (std::vector<std::string>{"Application Opened", "Download Started",
                                                    "$exception", "Download Ended",
                                                    "Download Restarted", "Download Ended"}));
        if (ended.size() == 2) {
          // One of the three receipts met the single 404, which leaves 2 successes and 1 error.
          EXPECT_EQ(ended[0]["Success Count"], 2);
          EXPECT_EQ(ended[0]["Error Count"], 1);
          // The retry takes up just the failed document, and the used-up fault lets it succeed.
          EXPECT_EQ(ended[1]["Document Count"], 1);
          EXPECT_EQ(ended[1]["Success Count"], 1);
        }
        stop_shell();
        // _Exit skips the fixture's destructor, so the child's folders go here.
        for (const auto& folder : {home_.path(), logs_.path(), files_.path()}) {
          std::filesystem::remove_all(folder);
        }
        std::fflush(nullptr);
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quillbay::download::testing
