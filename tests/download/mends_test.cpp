// What a document's fetch and write do when the answer, the link or the disk
// is not what it should be, and the guards around the folder tree.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "domain/json_codec.h"
#include "domain/row_codec.h"
#include "download/paths.h"
#include "download/process/instance/process_document.h"
#include "download/process/job.h"
#include "download/process/persistence/records.h"
#include "download/process/persistence/times.h"
#include "download/support.h"
#include "support/app_error_of.h"

namespace quillbay::download::testing {
namespace {

using quillbay::testing::app_error_of;

// One row of the table below. When `code` is set the fetch has to fail with it and `written` is
// not looked at; when it is empty the fetch has to succeed, and an empty `written` then means a
// file of zero bytes.
struct FetchCase {
  std::string name;
  std::string link;  // "{base}" stands for the fake's address
  std::optional<fakes::ApiFault> fault;
  std::optional<std::string> code;  // none: the file is written
  std::string written = {};         // what the target then holds
};

class Fetch : public EngineTest, public ::testing::WithParamInterface<FetchCase> {};

// Calls fetch_pdf directly, with no shell or job around it. Both outcomes start from a target that
// already has content, so success must replace it and failure must leave it as it was.
TEST_P(Fetch, WritesACompleteFileOrLeavesTheEarlierOneAsItWas) {
  const FetchCase& test = GetParam();
  // The pattern covers moved.pdf as well as doc.pdf. A redirect fault therefore has to run out
  // after one use (`times = 1`) before the moved file can be served.
  if (test.fault) api_.add_fault("/files/case/*", *test.fault);
  api_.set_file("/files/case/doc.pdf", "%PDF the new file");
  api_.set_file("/files/case/moved.pdf", "%PDF the moved file");
  std::filesystem::create_directories(destination_);
  const std::string target = destination_ + "/doc.pdf";
  // The unnamed stream is closed at the end of the statement, so the text is on disk before the
  // fetch begins.
  std::ofstream(target) << "the earlier file";
  std::string link = test.link;
  // 6 is the length of "{base}". "{base}/files/case/doc.pdf" has it at position 0 and becomes the
  // fake's address followed by "/files/case/doc.pdf". Links without the placeholder, such as "not
  // a link", go to fetch_pdf unchanged.
  if (const auto at = link.find("{base}"); at != std::string::npos) link.replace(at, 6, api_base_);

  // The hang and the stalled body end by running into a timeout, so the short timeouts decide how
  // long those cases take.
  const net::HttpClient http(process::instance::pdf_client_options(short_timeouts()));
  int existing = 0;
  // Kept as a callable so that the same call can run inside app_error_of or on its own. The last
  // argument is called back when a file already lies at the target, which is counted here.
  const auto fetch = [&] {
    process::instance::fetch_pdf(http, link, {target, destination_ + "/.doc.part"},
                                 [&] { ++existing; });
  };
  if (test.code) {
    EXPECT_EQ(app_error_of(fetch).code(), *test.code);
    EXPECT_EQ(read_file(target), "the earlier file");
    EXPECT_EQ(existing, 0);  // the earlier file was kept, not replaced
  } else {
    fetch();
    EXPECT_EQ(read_file(target), test.written);
    EXPECT_EQ(existing, 1);
  }
  // Checked after success and failure alike: a temporary file left behind would be a second entry
  // in the list.
  EXPECT_EQ(files_below(destination_), (std::vector<std::string>{"doc.pdf"}));
}

// The code depends on how far the exchange got. With no answer at all (refused connection, hang)
// it is shared/network-issues; a bad status, a refused link or redirect, or a body that stops
// after the head gives download/fetch-failed. An empty body in a good answer is a success. The
// lambda turns `name` into the test's name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Answers, Fetch,
    ::testing::Values(
        FetchCase{"complete", "{base}/files/case/doc.pdf", std::nullopt, std::nullopt,
                  "%PDF the new file"},
        FetchCase{"empty_body", "{base}/files/case/doc.pdf", fakes::ApiFault{.body = ""},
                  std::nullopt, ""},
        FetchCase{"not_found", "{base}/files/case/doc.pdf", fakes::ApiFault{.status = 404},
                  "download/fetch-failed"},
        FetchCase{"server_error", "{base}/files/case/doc.pdf", fakes::ApiFault{.status = 500},
                  "download/fetch-failed"},
        FetchCase{"cut_short", "{base}/files/case/doc.pdf", fakes::ApiFault{.cut_body = true},
                  "download/fetch-failed"},
        FetchCase{"one_redirect", "{base}/files/case/doc.pdf",
                  fakes::ApiFault{.times = 1, .redirect_to = "/files/case/moved.pdf"}, std::nullopt,
                  "%PDF the moved file"},
        FetchCase{"redirect_loop", "{base}/files/case/doc.pdf",
                  fakes::ApiFault{.redirect_loop = true}, "download/fetch-failed"},
        FetchCase{"redirect_to_ftp", "{base}/files/case/doc.pdf",
                  fakes::ApiFault{.redirect_to = "ftp://127.0.0.1/doc.pdf"},
                  "download/fetch-failed"},
        FetchCase{"redirect_to_file", "{base}/files/case/doc.pdf",
                  fakes::ApiFault{.redirect_to = "file:///etc/hostname"}, "download/fetch-failed"},
        FetchCase{"ftp_link", "ftp://127.0.0.1/files/case/doc.pdf", std::nullopt,
                  "download/fetch-failed"},
        FetchCase{"file_link", "file:///etc/hostname", std::nullopt, "download/fetch-failed"},
        FetchCase{"no_link", "not a link", std::nullopt, "download/fetch-failed"},
        FetchCase{"relative_link", "/files/case/doc.pdf", std::nullopt, "download/fetch-failed"},
        FetchCase{"refused_connection", "http://127.0.0.1:1/doc.pdf", std::nullopt,
                  "shared/network-issues"},
        FetchCase{"no_answer", "{base}/files/case/doc.pdf", fakes::ApiFault{.hang = true},
                  "shared/network-issues"},
        FetchCase{"stalled_body", "{base}/files/case/doc.pdf", fakes::ApiFault{.stall_body = true},
                  "download/fetch-failed"}),
    [](const auto& test_case) { return test_case.param.name; });

// Two targets that cannot be written although the server answers well: one is taken by a folder,
// the other lies in a folder that does not exist. Both must give the write code, not the fetch
// code.
TEST_F(EngineTest, AFolderOrAMissingFolderAtTheTargetIsAWriteFailure) {
  api_.set_file("/files/case/doc.pdf", "%PDF");
  const std::string link = api_base_ + "/files/case/doc.pdf";
  const net::HttpClient http(process::instance::pdf_client_options(short_timeouts()));
  // Makes the destination and, in the same call, a folder that bears the target's own name. A
  // plain file cannot take a folder's place.
  std::filesystem::create_directories(destination_ + "/doc.pdf");
  int existing = 0;
  EXPECT_EQ(app_error_of([&] {
              process::instance::fetch_pdf(http, link,
                                           {destination_ + "/doc.pdf", destination_ + "/.doc.part"},
                                           [&] { ++existing; });
            }).code(),
            "download/write-failed");
  EXPECT_EQ(existing, 1);  // the warning comes first
  EXPECT_TRUE(std::filesystem::is_directory(destination_ + "/doc.pdf"));
  // fetch_pdf does not create the parent folder; whoever calls it has to do that first.
  EXPECT_EQ(app_error_of([&] {
              process::instance::fetch_pdf(
                  http, link,
                  {destination_ + "/missing/doc.pdf", destination_ + "/missing/.doc.part"},
                  [&] { ++existing; });
            }).code(),
            "download/write-failed");
  // Still 1 from the first call: nothing lies at the second target, so there is nothing to warn
  // of.
  EXPECT_EQ(existing, 1);
  // The folder named doc.pdf does not count as a file, so an empty list means that neither attempt
  // left its temporary file.
  EXPECT_TRUE(files_below(destination_).empty());
}

// What may lie at the temporary file's name before a write: left by a process
// that ended, or put there by someone else. None of it is opened or followed.
enum class AtTemporaryName { StaleFile, HardLinkOutside, SymlinkOutside, Fifo };

struct TemporaryCase {
  std::string name;
  AtTemporaryName entry;
};

class TemporaryName : public EngineTest, public ::testing::WithParamInterface<TemporaryCase> {};

// A write that simply opened the temporary name would go through a link into a file elsewhere, or
// block on a pipe. The test passes only if the entry is replaced by a new file.
TEST_P(TemporaryName, IsCreatedAnewWhateverLiesThere) {
  api_.set_file("/files/case/doc.pdf", "%PDF the new file");
  std::filesystem::create_directories(destination_);
  // This file lies beside the export and shows whether a write went through one of the links: its
  // text must be unchanged at the end.
  const std::filesystem::path outside = files_.path() / "outside.txt";
  std::ofstream(outside) << "outside the export";
  const process::instance::PdfTarget target{destination_ + "/doc.pdf", destination_ + "/.doc.part"};
  switch (GetParam().entry) {
    case AtTemporaryName::StaleFile:
      std::ofstream(target.temporary) << "half a file of an ended process";
      break;
    case AtTemporaryName::HardLinkOutside:
      // Both names now stand for the same file on disk, so truncating or writing the temporary
      // name in place would change outside.txt too.
      std::filesystem::create_hard_link(outside, target.temporary);
      break;
    case AtTemporaryName::SymlinkOutside:
      // Opening this name without refusing links would truncate outside.txt and write the PDF
      // there.
      std::filesystem::create_symlink(outside, target.temporary);
      break;
    case AtTemporaryName::Fifo:
      // Opening a pipe for writing blocks until someone opens it for reading, and nobody does
      // here. ASSERT stops the test if the pipe could not be made, since the case would then prove
      // nothing.
      ASSERT_EQ(::mkfifo(target.temporary.c_str(), 0600), 0);
      break;
  }

  const net::HttpClient http(process::instance::pdf_client_options(short_timeouts()));
  int existing = 0;
  // Runs in its own thread so that a write stuck on the pipe cannot hang the test. The explicit
  // launch policy matters: a deferred task would not start before get(), and wait_for would not
  // report it as ready.
  auto fetch = std::async(std::launch::async, [&] {
    process::instance::fetch_pdf(http, api_base_ + "/files/case/doc.pdf", target,
                                 [&] { ++existing; });
  });
  if (fetch.wait_for(20s) != std::future_status::ready) {
    ADD_FAILURE() << "the write waits on what lies at the temporary name";
    // A reader lets the writer on, so that the test ends.
    const int reader = ::open(target.temporary.c_str(), O_RDONLY | O_NONBLOCK);
    // The reader is closed only after the fetch has ended. Closing it sooner could leave the pipe
    // without a reader and raise SIGPIPE in the writer.
    fetch.wait();
    if (reader >= 0) ::close(reader);
  }
  // get() rethrows what fetch_pdf threw in the other thread, so an error shows up here and not as
  // a lost exception.
  EXPECT_NO_THROW(fetch.get());
  EXPECT_EQ(read_file(target.path), "%PDF the new file");
  // Nothing lay at the target itself, and an entry at the temporary name does not count as an
  // earlier file.
  EXPECT_EQ(existing, 0);
  EXPECT_EQ(read_file(outside), "outside the export");
  // symlink_status looks at the name without following it, so a link left there is noticed even if
  // it points nowhere.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target.temporary)));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, TemporaryName,
    ::testing::Values(TemporaryCase{"stale_file", AtTemporaryName::StaleFile},
                      TemporaryCase{"hard_link_outside", AtTemporaryName::HardLinkOutside},
                      TemporaryCase{"symlink_outside", AtTemporaryName::SymlinkOutside},
                      TemporaryCase{"fifo", AtTemporaryName::Fifo}),
    [](const auto& test_case) { return test_case.param.name; });

// A receiver's long name gives a file name up to the system's limit of 255
// bytes; the temporary name beside it must fit all the same.
TEST_F(EngineTest, FileNamesUpToTheSystemsLimitAreWritten) {
  start_shell();
  std::vector<std::string> names;
  // The date, underscore and extension take 15 bytes, so the numbers are 237 and 240 letters long.
  // Adding four or more bytes to either full name passes 255, which is why a temporary name made
  // by plain appending would fail for both.
  for (const std::size_t length : {252u, 255u}) {
    const std::string number(length - std::string("2024-06-01_.pdf").size(), 'N');
    api_.add_report(tenant, "receipts",
                    Fake::report(length, "r-" + std::to_string(length), number, "2024-06-01"));
    // Collected in byte order: after 237 letters the shorter name has '.', which sorts before 'N'.
    // The comparison below is of whole lists, so the order counts.
    names.push_back("Muster AG/2024/Suppliers/2024-06-01_" + number + ".pdf");
  }
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["done"], 2);
  EXPECT_EQ(files_below(destination_), names);
}

// An answer that breaks off after its head leaves the earlier file as it was,
// so nothing was overwritten; the retry that does replace it says so.
TEST_F(EngineTest, ACutTransferKeepsTheEarlierFileWithoutAWarning) {
  start_shell();
  add_receipts(1);
  // Must be the path that the job works out itself from tenant, year and party. If it differed,
  // the job would find no earlier file and the test would miss its point.
  const std::filesystem::path folder =
      std::filesystem::path(destination_) / "Muster AG/2024/Suppliers";
  std::filesystem::create_directories(folder);
  const std::filesystem::path earlier = folder / "2024-06-01_R-1000.pdf";
  std::ofstream(earlier) << "the earlier file";
  // No limit on uses, so each fetch under /files is cut until clear_faults.
  api_.add_fault("/files/*", {.cut_body = true});
  const std::uint32_t id = start_job(config());
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 3);
  // The counter sent with the event and the messages table are checked separately, as either could
  // record a warning without the other.
  EXPECT_EQ(done["status"]["warnings"], 0);
  EXPECT_EQ(count("SELECT count(*) FROM messages WHERE code = 'download/file-overwritten'"), 0);
  EXPECT_EQ(read_file(earlier), "the earlier file");
  EXPECT_EQ(files_below(destination_),
            (std::vector<std::string>{"Muster AG/2024/Suppliers/2024-06-01_R-1000.pdf"}));

  api_.clear_faults();
  EXPECT_TRUE(shell().call("download_retry", {{"downloadId", id}}).ok);
  // The first run has already sent a done event for this id, so the end of the retry is the second
  // one.
  const json again = wait_done_count(id, 2);
  EXPECT_EQ(again["state"], 2);
  // This time the body arrives whole and replaces the earlier file, which is the one warning.
  EXPECT_EQ(again["status"]["warnings"], 1);
  EXPECT_TRUE(read_file(earlier).starts_with("%PDF"));
}

// Two workers writing one path at once would share a temporary file as well. The second has to
// wait until the first has finished and then overwrite its file with a warning.
TEST_F(EngineTest, TwoDocumentsWithOnePathAreWrittenOneAfterTheOther) {
  start_shell();
  // Same number and date: the same file name in the same folder.
  api_.add_report(tenant, "receipts", Fake::report(1, "r-1", "R-7", "2024-06-01"));
  api_.add_report(tenant, "receipts", Fake::report(2, "r-2", "R-7", "2024-06-01"));
  // Holds the first answer back long enough to look at the requests while both documents are
  // running.
  api_.add_fault("/files/receipts/*", {.delay = 1500ms});
  const std::uint32_t id = start_job(config());
  // Both documents must have been taken before requests are counted. Otherwise a single request
  // could just mean that the second had not started yet.
  ASSERT_TRUE(wait_running(id, 2));
  const auto until = std::chrono::steady_clock::now() + 10s;
  // Waits for the first request, for 10 seconds at most; if none comes, the count below fails.
  while (api_.requests_to("/files").empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  // Gives a second request time to arrive, yet stays well inside the 1500 ms delay, so the first
  // answer is still outstanding when the requests are counted.
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(api_.requests_to("/files").size(), 1u);  // the second waits for the first's file
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 2);
  EXPECT_EQ(done["status"]["done"], 2);
  // Whichever document comes second finds the other's file and warns; the first finds nothing
  // there.
  EXPECT_EQ(done["status"]["warnings"], 1);
  EXPECT_EQ(files_below(destination_),
            (std::vector<std::string>{"Muster AG/2024/Suppliers/2024-06-01_R-7.pdf"}));
}

// A NUL would cut the path that the system sees short: the folder made would
// be the destination's first part, and every document would then fail.
TEST_F(EngineTest, AnEmptyRelativeOrNulDestinationIsRefusedBeforeAnythingIsCreated) {
  start_shell();
  // There are documents to fetch, so a job that went on despite the bad destination would show up
  // as requests or files.
  add_every_kind();
  const auto before = std::filesystem::current_path();
  // The NUL is added as a string of length 1 because a literal converted to std::string would end
  // at it. The text before it is the usual destination, which is what a path cut short would name.
  for (const std::string& destination :
       {std::string(), std::string("relative-export"), std::string("./relative-export"),
        destination_ + std::string(1, '\0') + "/after-the-nul"}) {
    json job_config = config();
    job_config["destination"] = destination;
    const std::uint32_t id = start_job(job_config);
    const json done = wait_done(id);
    EXPECT_EQ(done["state"], 3) << destination;
    EXPECT_EQ(done["code"], "download/directory-failed") << destination;
    // Relative paths resolve against the working folder. An empty destination would put the
    // tenant's folder straight into it, which the next check looks for.
    EXPECT_FALSE(std::filesystem::exists(before / "relative-export"));
    EXPECT_FALSE(std::filesystem::exists(before / "Muster AG"));
    // None of the four may create the usual destination, the NUL case in particular.
    EXPECT_FALSE(std::filesystem::exists(destination_));
  }
  EXPECT_TRUE(api_.requests_to("/files").empty());
}

TEST_F(EngineTest, AFolderThatCannotBeCreatedFailsTheJob) {
  start_shell();
  add_every_kind();
  // A folder cannot be made below a plain file, whatever rights the user has, so this fails for
  // root too, unlike a folder without write permission.
  std::ofstream(files_.path() / "plain-file") << "not a folder";
  json job_config = config();
  job_config["destination"] = (files_.path() / "plain-file" / "Export").string();
  const std::uint32_t id = start_job(job_config);
  const json done = wait_done(id);
  EXPECT_EQ(done["code"], "download/directory-failed");
  // The job fails on the folder before it records documents, so both the total and the table stay
  // empty.
  EXPECT_EQ(done["status"]["total"], 0);
  EXPECT_EQ(count("SELECT count(*) FROM documents"), 0);
}

TEST_F(EngineTest, EveryFileStaysBelowTheDestination) {
  start_shell();
  add_every_kind();
  // The tenant name ".." would lead one level up if used as it is; the checks below expect it as
  // the folder "__".
  const std::uint32_t id = start_job(config(0, ".."));
  EXPECT_EQ(wait_done(id)["state"], 2);
  const auto inside = files_below(destination_);
  EXPECT_EQ(inside.size(), 5u);
  for (const auto& file : inside) EXPECT_TRUE(file.starts_with("__/2024/")) << file;
  // Counts from the folder above the destination: still five, so none of the files landed outside
  // it.
  EXPECT_EQ(files_below(files_.path()).size(), 5u);

  // A file name changed in the history cannot climb out either.
  database()->execute("UPDATE documents SET state = 3, file_name = '../../../../escape.pdf'");
  // The update marks the finished documents as failed, which is what makes the retry take them up
  // again with the changed name.
  EXPECT_TRUE(shell().call("download_retry", {{"downloadId", id}}).ok);
  const json again = wait_done_count(id, 2);
  EXPECT_EQ(again["state"], 3);
  // Each of the five is refused for itself and has its own message; the job runs to its end.
  EXPECT_EQ(again["status"]["failed"], 5);
  EXPECT_EQ(count("SELECT count(*) FROM messages WHERE code = 'download/write-failed'"), 5);
  EXPECT_EQ(files_below(files_.path()).size(), 5u);
  // From destination/__/2024/party, four steps up lead to the folder that holds the destination,
  // so this is where the file would have landed.
  EXPECT_FALSE(std::filesystem::exists(files_.path() / "escape.pdf"));
}

// Builds the state of a killed process by hand in a finished job: the job running, two documents
// running, one pending, and two half-written files. The next start must clean this up, and a retry
// must complete all three.
TEST_F(EngineTest, JobsLeftRunningByAnEndedProcessAreCancelledAtStartAndCanBeRetried) {
  start_shell();
  add_receipts(3);
  const std::uint32_t id = start_job(config());
  wait_done(id);
  // What a process killed in the middle of the job leaves behind.
  database()->execute("UPDATE downloads SET state = 1, ended_at = NULL");
  // Two of the three finished documents go back to running. The rows are chosen in a subquery
  // because a plain UPDATE in SQLite commonly has no LIMIT.
  database()->execute(
      "UPDATE documents SET state = 1 WHERE rowid IN (SELECT rowid FROM documents LIMIT 2)");
  // Reaches just the one document still at state 2, which becomes pending as if no worker had
  // taken it.
  database()->execute(
      "UPDATE documents SET state = 0, started_at = NULL, ended_at = NULL WHERE state = 2");
  // And the temporary files of the documents it was writing.
  const domain::DownloadConfig stored = process::persistence::read_download_config(*database(), id);
  std::vector<std::string> temporaries;
  for (const auto& row : rows("SELECT * FROM documents WHERE state = 1")) {
    // The path is worked out from the stored row and the stored config, which is what outlives a
    // process, so the next start can find the same file.
    temporaries.push_back(document_temporary_path(domain::document_from_row(row), stored));
    std::ofstream(temporaries.back()) << "half a file";
  }
  ASSERT_EQ(temporaries.size(), 2u);
  stop_shell();

  // The checks follow without a wait, so the cleanup has to be complete by the time the start
  // returns.
  start_shell();
  for (const auto& temporary : temporaries) {
    EXPECT_FALSE(std::filesystem::exists(temporary)) << temporary;
  }
  // count() hands back the first value of the query, here the state itself; 4 is cancelled.
  EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), 4);
  // Documents that were running become cancelled, while the pending one stays pending because no
  // work on it had begun.
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 4"), 2);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 0"), 1);
  EXPECT_EQ(count("SELECT count(*) FROM downloads WHERE ended_at IS NULL"), 0);
  EXPECT_TRUE(shell().call("download_retry", {{"downloadId", id}}).ok);
  const json done = wait_done(id);
  EXPECT_EQ(done["state"], 2);
  // The retry takes the cancelled and the pending documents together, so no document of the job is
  // lost.
  EXPECT_EQ(done["status"]["total"], 3);
  EXPECT_EQ(count("SELECT count(*) FROM documents WHERE state = 2"), 3);
}

// A job's end as its counters leave it: documents that no worker took (none
// could start) or that are still running make it no export of the range.
TEST_F(EngineTest, AJobEndsDoneOnlyWhenEveryDocumentEnded) {
  start_shell();
  struct EndCase {
    const char* name;
    domain::DownloadCounts counts;
    bool cancelled;
    int state;
  };
  // Done needs each document to have ended well. A failure, or documents still pending or running,
  // gives 3, and a cancel gives 4 even where the same counts would otherwise give 3, as the third
  // and last rows show.
  const std::vector<EndCase> cases{
      {"every document done", {.total = 2, .done = 2}, false, 2},
      {"one document failed", {.total = 2, .failed = 1, .done = 1, .errors = 1}, false, 3},
      {"no document taken", {.total = 3, .pending = 3}, false, 3},
      {"one document still running", {.total = 2, .running = 1, .done = 1}, false, 3},
      {"cancelled before any was taken", {.total = 3, .pending = 3}, true, 4},
  };
  for (const EndCase& test : cases) {
    SCOPED_TRACE(test.name);
    std::vector<json> done;
    // A new row for each case, so that the state read back by id belongs to this case alone.
    const std::uint32_t id = process::persistence::insert_download(
        *database(), domain::download_config_from_json(config()));
    // The job is put together without workers, so its counters hold exactly what the case sets.
    // The callback keeps just the done events and turns the payload into plain JSON for
    // comparison.
    process::DownloadJob job = process::new_download_job(
        [&](const std::string& event, shell::Outgoing payload) {
          if (event == "download_done") done.push_back(json::parse(payload.dump()));
        },
        id, {}, database(), abaninja::api::AbaClient(std::make_shared<FixedTokens>(), api_base_),
        *swidoc_state_, {}, {});
    // Has to come before finish_download, which derives the end state from these counters.
    job.counters->counts = test.counts;
    EXPECT_TRUE(process::persistence::finish_download(job, test.cancelled));
    // The event must be sent once. ASSERT, because the next line reads the first element.
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0]["state"], test.state);
    EXPECT_EQ(count("SELECT state FROM downloads WHERE id = ?", {std::int64_t{id}}), test.state);
  }
}

// With no `answer` the fake replies in its usual way, which counts as a successful upload.
// `severity` is compared only when a message is expected.
struct ArchiveCase {
  std::string name;
  std::optional<fakes::SwidocAnswer> answer;
  bool drop_token = false;
  int state;                           // the document's end state
  std::optional<std::string> message;  // the one message recorded
  int severity = 0;
};

class Archive : public EngineTest, public ::testing::WithParamInterface<ArchiveCase> {};

TEST_P(Archive, OutcomesOfTheUploadEndTheDocument) {
  start_shell();
  add_receipts(1);
  if (GetParam().answer) swidoc_.script_upload(*GetParam().answer);
  // The token is taken away after the shell has started but before the job, so the document is
  // written and then fails at the upload.
  if (GetParam().drop_token) swidoc_state_->set_token(std::nullopt);
  const std::uint32_t id = start_job(config(255));
  wait_done(id);
  EXPECT_EQ(count("SELECT state FROM documents"), GetParam().state);
  const auto messages = rows("SELECT severity, code FROM messages");
  // ASSERT, since messages[0] is read below. Rows without an expected message must leave the table
  // empty.
  ASSERT_EQ(messages.size(), GetParam().message ? 1u : 0u);
  if (GetParam().message) {
    EXPECT_EQ(std::get<std::string>(messages[0].at("code")), *GetParam().message);
    EXPECT_EQ(std::get<std::int64_t>(messages[0].at("severity")), GetParam().severity);
  }
  // The file is written before the upload, and a failed upload does not take it away again.
  EXPECT_EQ(files_below(destination_).size(), 1u);  // the written file stays
}

// A good answer that comes too late. Its row expects shared/network-issues, so the client has to
// give up before the 8 seconds are over.
fakes::SwidocAnswer late_upload() {
  fakes::SwidocAnswer answer = fakes::SwidocAnswer::uploaded("late");
  answer.delay = 8s;
  return answer;
}

// A file that is already in the archive counts as done, with a message of severity 1. The outcomes
// that fail the document have severity 2.
INSTANTIATE_TEST_SUITE_P(
    Swidoc, Archive,
    ::testing::Values(ArchiveCase{"uploaded", std::nullopt, false, 2, std::nullopt},
                      ArchiveCase{"already_archived",
                                  fakes::SwidocAnswer::error(200, "FILE_WAS_ALREADY_UPLOADED"),
                                  false, 2, "swidoc/file-already-exists", 1},
                      ArchiveCase{"refused", fakes::SwidocAnswer::text(500, "{}"), false, 3,
                                  "swidoc/upload-failed", 2},
                      ArchiveCase{"no_answer", late_upload(), false, 3, "shared/network-issues", 2},
                      ArchiveCase{"no_token", std::nullopt, true, 3, "swidoc/token-required", 2}),
    [](const auto& test_case) { return test_case.param.name; });

// The fraction has 0, 3, 6 or 9 digits, the smallest group that loses nothing: 500 ms gives ".500"
// and not ".5", and 123456700 ns needs all nine because six would drop the 700.
TEST(StoredTime, HasTheFewestFractionDigitsThatHoldTheInstant) {
  using namespace std::chrono;
  const sys_days day = sys_days{year(2025) / 3 / 4};
  // Adds the fraction to 09:15:27 on the fixed day. The cast goes to the system clock's own tick,
  // so the 1 ns case relies on a clock that counts in nanoseconds.
  const auto at = [&](nanoseconds fraction) {
    return process::persistence::stored_time(
        time_point_cast<system_clock::duration>(day + 9h + 15min + 27s + fraction));
  };
  EXPECT_EQ(at(0ns), "2025-03-04T09:15:27+00:00");
  EXPECT_EQ(at(500ms), "2025-03-04T09:15:27.500+00:00");
  EXPECT_EQ(at(123456us), "2025-03-04T09:15:27.123456+00:00");
  EXPECT_EQ(at(123456700ns), "2025-03-04T09:15:27.123456700+00:00");
  // Leading zeros must stay, or one nanosecond would read as a tenth of a second.
  EXPECT_EQ(at(1ns), "2025-03-04T09:15:27.000000001+00:00");
}

TEST(DocumentFolder, FollowsTenantYearAndParty) {
  domain::DownloadConfig config;
  config.tenant_name = "Muster AG, Zürich";
  config.destination = "/srv/export/";
  domain::Document document;
  document.date = domain::parse_date("2023-12-01");
  document.file_name = "2023-12-01_A.pdf";
  const std::vector<std::pair<domain::DocumentKind, std::string>> parties{
      {domain::DocumentKind::Receipt, "Suppliers"},
      {domain::DocumentKind::Invoice, "Customers"},
      {domain::DocumentKind::CreditNote, "Customers"},
      {domain::DocumentKind::SupplierCreditNote, "Suppliers"},
      {domain::DocumentKind::Journal, "Journal"}};
  for (const auto& [kind, party] : parties) {
    document.kind = kind;
    // The comma in the tenant name becomes an underscore while the space and the umlaut stay. The
    // year comes from the document's date.
    EXPECT_EQ(document_folder(document, config), "Muster AG_ Zürich/2023/" + party);
  }
  // The kind is still Journal, the last of the loop. The destination's own slash is kept and
  // another is added, hence the "//", which the system reads as a single one.
  EXPECT_EQ(document_path(document, config),
            "/srv/export//Muster AG_ Zürich/2023/Journal/2023-12-01_A.pdf");
  // An empty tenant name leaves an empty part between two slashes: "/srv/export/" + "/" + "" +
  // "/2023" gives three in a row.
  config.tenant_name = "";
  EXPECT_EQ(document_path(document, config), "/srv/export///2023/Journal/2023-12-01_A.pdf");
}

}  // namespace
}  // namespace quillbay::download::testing
