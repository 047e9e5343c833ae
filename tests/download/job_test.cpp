// A whole job through the commands: listing of every kind, folders, rows,
// three workers, files on disk, Swidoc archiving, events and records.
#include <regex>

#include "download/support.h"

namespace quillbay::download::testing {
namespace {

// The fraction of a second may be missing or have exactly 3, 6 or 9 digits, and the offset must be
// written as +00:00. So 12:00:00.123+00:00 passes, while 12:00:00.5+00:00 and a trailing Z do not.
const std::regex stored_time_form(
    R"(\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}(\.(\d{3}|\d{6}|\d{9}))?\+00:00)");

class Job : public EngineTest {
 protected:
  // The shell runs before each test body, so the tests only add documents, faults or triggers and
  // then start the job.
  void SetUp() override { start_shell(); }
};

TEST_F(Job, EveryKindIsListedFetchedAndStoredWithoutArchive) {
  // Adds one document of each of the five kinds, which is where the fives in these tests come
  // from.
  add_every_kind();
  const json job_config = config();
  const std::uint32_t id = start_job(job_config);
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["code"], nullptr);
  EXPECT_EQ(done["status"], (json{{"total", 5},
                                  {"pending", 0},
                                  {"running", 0},
                                  {"failed", 0},
                                  {"done", 5},
                                  {"warnings", 0},
                                  {"errors", 0}}));

  const auto job_rows =
      rows("SELECT state, started_at, ended_at FROM downloads WHERE id = ?", {std::int64_t{id}});
  ASSERT_EQ(job_rows.size(), 1u);
  EXPECT_EQ(std::get<std::int64_t>(job_rows[0].at("state")), 2);
  for (const char* column : {"started_at", "ended_at"}) {
    EXPECT_TRUE(std::regex_match(std::get<std::string>(job_rows[0].at(column)), stored_time_form));
  }

  const auto documents =
      rows("SELECT * FROM documents WHERE download_id = ? ORDER BY kind", {std::int64_t{id}});
  ASSERT_EQ(documents.size(), 5u);
  std::vector<std::string> expected_files;
  for (const sqlite::Row& row : documents) {
    EXPECT_EQ(std::get<std::int64_t>(row.at("state")), 2);
    EXPECT_TRUE(std::regex_match(std::get<std::string>(row.at("started_at")), stored_time_form));
    EXPECT_TRUE(std::regex_match(std::get<std::string>(row.at("ended_at")), stored_time_form));
    // Works out the path from the stored row and the settings, which ties each row to a file that
    // really is on disk.
    const std::string path = path_of(row, job_config);
    EXPECT_TRUE(read_file(path).starts_with("%PDF")) << path;
    expected_files.push_back(std::filesystem::path(path).lexically_relative(destination_).string());
  }
  // The rows come ordered by kind and the files by path, so the expected names are sorted before
  // the comparison.
  std::sort(expected_files.begin(), expected_files.end());
  EXPECT_EQ(files_below(destination_), expected_files);  // no temporary file left
  // Spells the layout out, as the check above would follow path_of into a mistake: tenant, year,
  // group, then date and number. Invoices and credit notes share Customers; receipts and supplier
  // credit notes share Suppliers.
  EXPECT_EQ(files_below(destination_),
            (std::vector<std::string>{"Muster AG/2024/Customers/2024-03-05_I-1.pdf",
                                      "Muster AG/2024/Customers/2024-04-01_C-1.pdf",
                                      "Muster AG/2024/Journal/2024-05-20_17.pdf",
                                      "Muster AG/2024/Suppliers/2024-01-15_SCN-1.pdf",
                                      "Muster AG/2024/Suppliers/2024-02-10_R-1.pdf"}));
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 0);
  EXPECT_TRUE(swidoc_.requests().empty());
  EXPECT_TRUE(api_.violations().empty());
  // The file links are fetched without an Authorization header; nullopt means it was not sent at
  // all.
  for (const auto& file : api_.requests_to("/files")) EXPECT_EQ(file.authorization, std::nullopt);
}

TEST_F(Job, EventsFollowEachDocumentAndEndWithOneDone) {
  add_every_kind();
  const std::uint32_t id = start_job(config());
  wait_done(id);
  const auto events = events_of(id);
  // Five documents with two states each, plus the closing download_done, make 11 events.
  ASSERT_EQ(events.size(), 11u);
  EXPECT_EQ(events.back().first, "download_done");
  std::map<std::string, std::vector<int>> states;
  // Leaves out the last event, already known to be download_done. Adding to i instead of
  // subtracting from the size keeps the unsigned bound from wrapping on an empty list.
  for (std::size_t i = 0; i + 1 < events.size(); ++i) {
    ASSERT_EQ(events[i].first, "download_status");
    states[events[i].second["documentUuid"]].push_back(events[i].second["state"]);
  }
  // Three workers mix the events of different documents, so the order is checked for each document
  // by itself: 1 when taken, 2 when done.
  for (const auto& [uuid, sequence] : states) EXPECT_EQ(sequence, (std::vector<int>{1, 2})) << uuid;

  // Taken from the end of the list: the journal first, the supplier credit note last.
  const auto kind_of = [&](const json& event) {
    return count("SELECT kind FROM documents WHERE uuid = ?",
                 {event["documentUuid"].get<std::string>()});
  };
  EXPECT_EQ(kind_of(events.front().second), 5);
  std::int64_t last_taken = 0;
  // Each state 1 event overwrites the one before, so the document taken last remains. State 2
  // events are skipped because they come in the order of finishing, which depends on the
  // transfers.
  for (const auto& [name, payload] : events) {
    if (name == "download_status" && payload["state"] == 1) last_taken = kind_of(payload);
  }
  EXPECT_EQ(last_taken, 4);

  // The payloads keep the page's key order.
  for (const auto& [name, text] : shell().event_texts()) {
    // Looks at the raw text, because a parsed object need not show in which order its keys were
    // sent.
    if (name == "download_status") {
      EXPECT_TRUE(text.starts_with(R"({"status":{"total":5,"pending":)")) << text;
      EXPECT_NE(
          text.find(R"(,"errors":0},"downloadId":)" + std::to_string(id) + R"(,"documentUuid":")"),
          std::string::npos)
          << text;
    }
    if (name == "download_done") {
      EXPECT_EQ(text, R"({"status":{"total":5,"pending":0,"running":0,"failed":0,"done":5,)"
                      R"("warnings":0,"errors":0},"downloadId":)" +
                          std::to_string(id) + R"(,"state":2,"code":null})");
    }
  }
}

TEST_F(Job, ArchivingUploadsEachWrittenFileUnderItsFolder) {
  add_every_kind();
  ::testing::internal::CaptureStdout();
  const std::uint32_t id = start_job(config(10));
  const json done = wait_done(id);
  // The capture ends only after the job's end, so it holds the output of all five uploads.
  const std::string printed = ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["done"], 5);
  const auto uploads = swidoc_.uploads();
  ASSERT_EQ(uploads.size(), 5u);
  std::set<std::string> paths;
  for (const auto& upload : uploads) {
    EXPECT_TRUE(upload.problems.empty());
    // Must stop the test here, as the next lines dereference the optional.
    ASSERT_TRUE(upload.metadata);
    const std::string folder = (*upload.metadata)["filePath"];
    const std::string name = (*upload.metadata)["fileName"];
    paths.insert(folder + "/" + name);
    // The remote folder is the local one behind the prefix AbaNinja/. Cutting the prefix turns
    // AbaNinja/Muster AG/2024/Journal into Muster AG/2024/Journal, where the file with the same
    // content must lie.
    EXPECT_EQ(upload.file_content,
              read_file(destination_ + "/" + folder.substr(std::string("AbaNinja/").size()) + "/" +
                        name));
  }
  EXPECT_TRUE(paths.contains("AbaNinja/Muster AG/2024/Customers/2024-03-05_I-1.pdf"));
  EXPECT_TRUE(paths.contains("AbaNinja/Muster AG/2024/Journal/2024-05-20_17.pdf"));
  std::size_t lines = 0;
  // The step of one after each hit keeps find from returning the same place again.
  for (std::size_t at = 0; (at = printed.find("swidoc document upload ", at)) != std::string::npos;
       ++at) {
    ++lines;
  }
  EXPECT_EQ(lines, 5u) << printed;
}

TEST_F(Job, AStarterTenantAsksForNoSupplierCreditNotes) {
  add_every_kind();
  api_.set_modules(tenant, {"Starter"});
  const std::uint32_t id = start_job(config());
  // Of the five kinds only the supplier credit notes drop out, which leaves 4.
  EXPECT_EQ(wait_done(id)["status"]["total"], 4);
  // Leaving them out of the total is not enough: the request itself must not be made.
  EXPECT_TRUE(api_.requests_to("/webapi/accounts/" + std::string(tenant) + "/pagination/suppliers")
                  .empty());
}

TEST_F(Job, AnEmptyRangeCreatesNothingAndEndsDone) {
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["total"], 0);
  // The destination folder is made only once there is something to put in it.
  EXPECT_FALSE(std::filesystem::exists(destination_));
  EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
}

TEST_F(Job, AFailingDocumentIsAnnouncedThenEndedAndTheJobFails) {
  add_every_kind();
  std::filesystem::create_directories(destination_ + "/Muster AG/2024/Customers");
  const std::string earlier = destination_ + "/Muster AG/2024/Customers/2024-03-05_I-1.pdf";
  // The unnamed stream closes at the end of the statement, so the text is on disk before the job
  // starts.
  std::ofstream(earlier) << "the earlier file";
  api_.add_fault("/files/invoices/*", {.status = 404});
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 3);
  EXPECT_EQ(done["status"]["failed"], 1);
  EXPECT_EQ(done["status"]["done"], 4);
  EXPECT_EQ(done["status"]["errors"], 1);
  EXPECT_EQ(done["status"]["warnings"], 0);  // a 404 touches no file, so no overwrite warning

  const auto failed = rows("SELECT uuid, state FROM documents WHERE kind = 2");
  ASSERT_EQ(failed.size(), 1u);
  const std::string uuid = std::get<std::string>(failed[0].at("uuid"));
  EXPECT_EQ(std::get<std::int64_t>(failed[0].at("state")), 3);
  std::vector<std::pair<std::string, json>> of_document;
  for (auto& event : events_of(id)) {
    // download_done carries no documentUuid, so the lookup falls back to an empty string, which
    // matches no document.
    if (event.second.value("documentUuid", "") == uuid) of_document.push_back(event);
  }
  ASSERT_EQ(of_document.size(), 3u);
  EXPECT_EQ(of_document[0].first, "download_status");
  EXPECT_EQ(of_document[0].second["state"], 1);
  EXPECT_EQ(of_document[1].first, "download_message");
  // Compares the whole object, so a key added to the message event would fail here too.
  EXPECT_EQ(of_document[1].second, (json{{"downloadId", id},
                                         {"documentUuid", uuid},
                                         {"severity", 2},
                                         {"code", "download/fetch-failed"}}));
  EXPECT_EQ(of_document[2].first, "download_status");
  EXPECT_EQ(of_document[2].second["state"], 3);
  // The error is counted before the final state is announced, so the page never sees a failed
  // document with the error still missing from the counters.
  EXPECT_EQ(of_document[2].second["status"]["errors"], 1);

  const auto messages = rows("SELECT * FROM messages");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(std::get<std::string>(messages[0].at("code")), "download/fetch-failed");
  EXPECT_EQ(std::get<std::int64_t>(messages[0].at("severity")), 2);
  EXPECT_EQ(std::get<std::string>(messages[0].at("document_uuid")), uuid);
  EXPECT_TRUE(std::holds_alternative<std::nullptr_t>(messages[0].at("data")));
  EXPECT_TRUE(std::regex_match(std::get<std::string>(messages[0].at("instant")), stored_time_form));
  // A failed fetch leaves the file of an earlier export as it was.
  EXPECT_EQ(read_file(earlier), "the earlier file");
}

TEST_F(Job, AnExistingFileIsReplacedWithAWarning) {
  add_every_kind();
  std::filesystem::create_directories(destination_ + "/Muster AG/2024/Journal");
  const std::string earlier = destination_ + "/Muster AG/2024/Journal/2024-05-20_17.pdf";
  std::ofstream(earlier) << "the earlier file";
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  // A warning does not spoil the result: the document counts as done and the job ends in state 2.
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["warnings"], 1);
  EXPECT_TRUE(read_file(earlier).starts_with("%PDF"));
  const auto messages = rows("SELECT severity, code FROM messages");
  ASSERT_EQ(messages.size(), 1u);
  // Severity 1 is a warning; errors such as a failed fetch carry 2.
  EXPECT_EQ(std::get<std::int64_t>(messages[0].at("severity")), 1);
  EXPECT_EQ(std::get<std::string>(messages[0].at("code")), "download/file-overwritten");
}

struct ListingFailure {
  // Also serves as the suffix of the test's name, so it may hold only letters, digits and
  // underscores.
  std::string name;
  std::string pattern;
  std::string code;
};

class ListingFailures : public Job, public ::testing::WithParamInterface<ListingFailure> {};

TEST_P(ListingFailures, EndTheJobFailedWithTheStepsCodeAndStoreNothing) {
  add_every_kind();
  // Breaks one listing step for good. Steps before it still succeed, yet what they found must not
  // be stored or counted.
  api_.add_fault(GetParam().pattern, {.status = 500});
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 3);
  EXPECT_EQ(done["code"], GetParam().code);
  EXPECT_EQ(done["status"]["total"], 0);
  // No document was ever announced, so download_done is the only event.
  EXPECT_EQ(events_of(id).size(), 1u);
  EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 0);
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 3);
  EXPECT_FALSE(std::filesystem::exists(destination_));
}

// The modules request and the journal share one code, so that code alone does not tell which of
// the two steps failed.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, ListingFailures,
    ::testing::Values(
        ListingFailure{"modules", "*/definitions/modules", "abaninja/get-journal-failed"},
        ListingFailure{"supplier_credit_notes", "*/supplier-credit-notes",
                       "abaninja/get-supplier-credit-notes-failed"},
        ListingFailure{"receipts", "*/reports/receipts", "abaninja/get-receipts-failed"},
        ListingFailure{"invoices", "*/reports/invoices", "abaninja/get-invoices-failed"},
        ListingFailure{"credit_notes", "*/reports/credit_notes",
                       "abaninja/get-credit-notes-failed"},
        ListingFailure{"journal", "*/accounting/journal/*", "abaninja/get-journal-failed"}),
    [](const auto& test_case) { return test_case.param.name; });

TEST_F(Job, ADocumentRowThatCannotBeStoredStoresNoneOfTheJob) {
  add_receipts(1200);
  // Refuses the 501st row of a job: inside the second statement of 500.
  database()->execute(
      "CREATE TRIGGER at_most_500 BEFORE INSERT ON documents WHEN (SELECT count(*) FROM documents "
      "WHERE download_id = NEW.download_id) >= 500 BEGIN SELECT RAISE(ABORT, 'full'); END");
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 3);
  EXPECT_EQ(done["code"], "download/sqlite-failed");
  // The counters keep what the listing found, 1200, although no row could be stored.
  EXPECT_EQ(done["status"]["total"], 1200);
  EXPECT_EQ(done["status"]["pending"], 1200);
  // 1200 rows go out as 500, 500 and 200. The first statement passes the trigger, so an empty
  // table shows that its rows were rolled back together with the failing second one.
  EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
  EXPECT_TRUE(api_.requests_to("/files").empty());

  // With nothing stored, a retry lists the range again instead of ending done over nothing.
  database()->execute("DROP TRIGGER at_most_500");
  EXPECT_TRUE(shell().call("download_retry", {{"downloadId", id}}).ok);
  const json retried = wait_done_count(id, 2, 60s);
  EXPECT_EQ(retried["state"], 2);
  EXPECT_EQ(retried["status"]["done"], 1200);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE download_id = ? AND state = 2",
                  {std::int64_t{id}}),
            1200);
}

TEST_F(Job, StatesAndMessagesThatCannotBeStoredAreStillReportedAndCounted) {
  add_receipts(2);
  // Matches one of the two receipts, so the job has one failure and one success to report.
  api_.add_fault("/files/receipts/*/1000.pdf", {.status = 404});
  database()->execute(
      "CREATE TRIGGER no_state BEFORE UPDATE ON documents BEGIN SELECT RAISE(ABORT, 'no'); END");
  database()->execute(
      "CREATE TRIGGER no_message BEFORE INSERT ON messages BEGIN SELECT RAISE(ABORT, 'no'); END");
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 3);
  // Counted by the job itself and not read from the table, where both updates were refused.
  EXPECT_EQ(done["status"]["done"], 1);
  EXPECT_EQ(done["status"]["failed"], 1);
  EXPECT_EQ(done["status"]["errors"], 1);
  std::size_t messages = 0;
  // The comparison adds 1 for each message event and 0 for others.
  for (const auto& [name, payload] : events_of(id)) messages += name == "download_message";
  EXPECT_EQ(messages, 1u);
  EXPECT_EQ(count("SELECT count(*) FROM messages"), 0);
  // Both rows keep the state they were inserted with, even though one document is done and one
  // failed.
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 0"), 2);
  EXPECT_EQ(files_below(destination_).size(), 1u);
}

TEST_F(Job, ThousandsOfDocumentsAreStoredInChunksAndAllFetched) {
  // 1001 is two full statements of 500 and a last one with a single row, which catches a lost
  // remainder.
  add_receipts(1001);
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id, 120s);
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["done"], 1001);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE download_id = ? AND state = 2",
                  {std::int64_t{id}}),
            1001);
  EXPECT_EQ(files_below(destination_).size(), 1001u);
}

TEST_F(Job, DownloadPathJoinsTheArgumentsAsTheyAre) {
  // This document is in no table and on no disk; the path is built from the arguments alone.
  const json document{{"uuid", "u-1"},        {"kind", 2},
                      {"date", "2024-03-05"}, {"fileName", "2024-03-05_R-17.pdf"},
                      {"remoteId", "x"},      {"number", "R-17"}};
  // The comma in the tenant's name becomes an underscore in the folder, while the space and the
  // umlaut stay.
  json history = config(0, "Muster AG, Zürich");
  // The destination is taken over unchanged, backslashes included, and the parts after it are
  // joined with forward slashes. The year 2024 comes from the document's date, and kind 2 leads to
  // Customers.
  history["destination"] = "C:\\Users\\veva\\Documents\\Export";
  history["id"] = 7;  // a history record carries more keys
  history["state"] = 2;
  const auto result = shell().call("download_path", {{"document", document}, {"config", history}});
  EXPECT_EQ(
      result.value,
      "C:\\Users\\veva\\Documents\\Export/Muster AG_ Zürich/2024/Customers/2024-03-05_R-17.pdf");
  EXPECT_FALSE(shell().call("download_path", {{"document", document}}).ok);
}

}  // namespace
}  // namespace quillbay::download::testing
