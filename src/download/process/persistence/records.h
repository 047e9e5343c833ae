#pragma once
// Everything a job tells the outside world: its counters, the events
// download_status, download_message and download_done (keys in a fixed
// order), the rows of downloads, documents and messages, and "Download
// Ended". Called from the job's thread and its workers. A failed statement
// becomes download/sqlite-failed (logged and reported when made); only the
// operations that say so return or throw it, the others drop it.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "domain/app_error.h"
#include "domain/types.h"
#include "download/process/job.h"
#include "download/process/persistence/statements.h"
#include "shell/ipc.h"
#include "sqlite/database.h"
#include "sqlite/prepared.h"

namespace quillbay::download::process::persistence {

inline constexpr std::string_view sqlite_failed = "download/sqlite-failed";

// The statements that run for every document, each prepared on its first
// run and kept until the job ends.
struct JobStatements {
  sqlite::PreparedStatement start_document{sql::start_document};
  sqlite::PreparedStatement finish_document{sql::finish_document};
  sqlite::PreparedStatement insert_message{sql::insert_message};
};

// --- event payloads, keys in the page's order ------------------------------------
shell::Outgoing status_payload(const domain::DownloadCounts& counts, std::uint32_t download_id,
                               std::string_view document_uuid, domain::ProcessState state);
shell::Outgoing message_payload(std::uint32_t download_id, std::string_view document_uuid,
                                domain::Severity severity, std::string_view code);
shell::Outgoing done_payload(const domain::DownloadCounts& counts, std::uint32_t download_id,
                             domain::ProcessState state, const std::string* code);

// --- a document's progress -----------------------------------------------------
// Moves the counters for the new state and emits download_status under the
// counters' lock, so the events leave in the order of the changes.
void emit_document_status(DownloadJob& job, std::string_view uuid, domain::ProcessState state);
// A worker took the document: Running, then its row's state and start time.
void start_document(DownloadJob& job, const domain::Document& document);
// Done, Failed or Cancelled (aborted by a cancel: counted pending again),
// then its row's state and end time.
void finish_document(DownloadJob& job, const domain::Document& document,
                     domain::ProcessState end_state);
// Counts the message, emits download_message, then stores the row.
void record_message(DownloadJob& job, std::string_view uuid, domain::Severity severity,
                    std::string_view code);

// --- a job's end -------------------------------------------------------------
// Stores the end state and time; throws download/sqlite-failed.
void update_download_state(DownloadJob& job, domain::ProcessState state);
// Cancelled when `cancelled`, else Failed with errors or documents left
// pending or running, else Done: download_done,
// the row, then "Download Ended" when the row was stored. False when the row
// could not be stored.
bool finish_download(DownloadJob& job, bool cancelled);
// Failed with the error's code in download_done; the row; "Download Ended".
void fail_download(DownloadJob& job, const AppError& error);

// --- the job's rows ------------------------------------------------------------
// The new job's row in state Running; its id. Throws download/sqlite-failed.
std::uint32_t insert_download(sqlite::Database& database, const domain::DownloadConfig& config);
// The settings stored with a job. Throws download/sqlite-failed for no row,
// a failed query or a row that does not read.
domain::DownloadConfig read_download_config(sqlite::Database& database, std::uint32_t download_id);
// Every document as a pending row of the job, in statements of at most 500
// rows, all in one transaction: a failure stores none of them. Throws
// download/sqlite-failed.
void store_documents(sqlite::Database& database, std::uint32_t download_id,
                     const std::vector<domain::Document>& documents);
// Whether the job stored its documents: a job whose listing failed or was
// cancelled stored none. Throws download/sqlite-failed.
bool has_documents(sqlite::Database& database, std::uint32_t download_id);
// The job's documents that are not done, in the database's order. Throws
// download/sqlite-failed.
std::vector<domain::Document> documents_to_do(sqlite::Database& database,
                                              std::uint32_t download_id);
// At start: the documents that an ended process left running, each with its
// job's settings; those of a job whose settings do not read are left out.
// Throws download/sqlite-failed.
std::vector<std::pair<domain::Document, domain::DownloadConfig>> interrupted_documents(
    sqlite::Database& database);
// At start: jobs and documents that an ended process left running are
// cancelled, so a retry takes them up. Throws download/sqlite-failed.
void cancel_left_running(sqlite::Database& database);

}  // namespace quillbay::download::process::persistence
