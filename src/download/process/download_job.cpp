/*
 * Runs a job from its listing to its queue, with run_guarded around both entry points so that a
 * failed step is turned into the job's end. A new job lists, creates folders, counts and stores
 * its documents, fills the queue and then runs it. A retried job reads its open documents from the
 * database instead, but falls back to the new job's path when none were ever stored. Cancellation
 * is looked at between the listing steps and once more before the queue starts.
 */
#include "download/process/download_job.h"

#include <filesystem>
#include <optional>
#include <set>

#include "abaninja/api/listing.h"
#include "domain/app_error.h"
#include "download/paths.h"
#include "download/process/instance/path_locks.h"
#include "download/process/persistence/records.h"
#include "download/process/queue/workers.h"
#include "log/log.h"

namespace quillbay::download::process {
namespace {

using domain::Document;

constexpr std::string_view directory_failed = "download/directory-failed";

void append(std::vector<Document>& list, std::vector<Document> more) {
  list.insert(list.end(), std::make_move_iterator(more.begin()),
              std::make_move_iterator(more.end()));
}

// Every document of the tenant and range, kind by kind; nothing when the job
// was cancelled between two kinds. Throws the first listing's AppError.
std::optional<std::vector<Document>> list_documents(const DownloadJob& job) {
  namespace api = abaninja::api;
  const api::AbaClient& client = job.abaninja;
  const domain::DownloadConfig& config = job.config;
  const std::string_view tenant = config.tenant_id;
  std::vector<Document> list;
  const bool extended = api::has_extended_modules(client, tenant);
  // The order here is the order of the documents in the list and so in the queue. The lambdas
  // refer to locals of this function and must not outlive it.
  const auto steps = std::vector<std::function<std::vector<Document>()>>{
      [&] {
        // Without the extended modules this step adds an empty list, and the other four kinds are
        // still listed.
        if (!extended) return std::vector<Document>{};
        return api::list_supplier_credit_notes(client, tenant, config.range_from, config.range_to);
      },
      [&] {
        return api::list_reports(client, tenant, api::receipts_report, config.range_from,
                                 config.range_to);
      },
      [&] {
        return api::list_reports(client, tenant, api::invoices_report, config.range_from,
                                 config.range_to);
      },
      [&] {
        return api::list_reports(client, tenant, api::credit_notes_report, config.range_from,
                                 config.range_to);
      },
      [&] { return api::list_journal(client, tenant, config.range_from, config.range_to); },
  };
  for (const auto& step : steps) {
    // Looked at before each step, not after the last: a cancel during the journal listing still
    // returns the full list, whose documents are stored before run_or_cancel ends the job as
    // cancelled.
    if (job.token.is_cancelled()) return std::nullopt;
    append(list, step());
  }
  return list;
}

// The counters take the job's documents: total and pending grow by n.
void count_documents(DownloadJob& job, std::size_t n) {
  // The caller holds the counters' mutex; this function does not lock.
  job.counters->counts.total += n;
  job.counters->counts.pending += n;
}

// The queue runs unless the job was cancelled meanwhile; either way the job ends.
void run_or_cancel(DownloadJob& job) {
  if (job.token.is_cancelled()) {
    persistence::finish_download(job, true);
    return;
  }
  queue::run_queue(job);
}

void run_new(DownloadJob& job) {
  std::optional<std::vector<Document>> documents = list_documents(job);
  if (!documents) {
    persistence::finish_download(job, true);
    return;
  }
  // Folders come before rows: if one cannot be created, no document is stored, and a retry finds
  // none and does the listing again.
  create_download_directories(job.config, *documents);
  {
    // Held across the store, so whoever takes this lock never sees the new counts while the rows
    // are still being written.
    std::lock_guard lock(job.counters->mutex);
    count_documents(job, documents->size());
    persistence::store_documents(*job.database, job.download_id, *documents);
  }
  // The counters' lock is released by now, since the queue's lock must never be taken under it.
  // The list is moved away only here, after its last other use.
  enqueue_documents(*job.queue, std::move(*documents));
  run_or_cancel(job);
}

void resume(DownloadJob& job) {
  // A job that never stored its documents has its listing still to do; ending
  // it done over nothing would hide every document of its range.
  if (!persistence::has_documents(*job.database, job.download_id)) {
    run_new(job);
    return;
  }
  // The counters cover this run only: with 10 documents stored and 3 still to do, total and
  // pending both become 3. An empty list goes on as well, so that the job still reaches its end.
  std::vector<Document> documents = persistence::documents_to_do(*job.database, job.download_id);
  {
    std::lock_guard lock(job.counters->mutex);
    count_documents(job, documents.size());
  }
  create_download_directories(job.config, documents);
  enqueue_documents(*job.queue, std::move(documents));
  run_or_cancel(job);
}

// A failure of the job's own steps ends it through fail_download; nothing
// leaves the job's thread.
template <class F>
void run_guarded(DownloadJob& job, F&& body) {
  try {
    try {
      body();
    } catch (const AppError&) {
      // Passed on unchanged so that its own code reaches fail_download; the handler below would
      // put sqlite_failed in its place if it caught it.
      throw;
    } catch (const std::exception& error) {
      // Steps that can fail for another reason convert their errors themselves, as the folder
      // creation does; what arrives here unconverted is put down to the database.
      throw to_app_error(persistence::sqlite_failed, describe_exception(error));
    }
  } catch (const AppError& error) {
    persistence::fail_download(job, error);
  } catch (...) {
    log::error("quillbay::download", "a download job ended unexpectedly");
  }
}

void require_usable_destination(const std::string& destination) {
  if (!is_usable_destination(destination)) {
    throw new_app_error(directory_failed,
                        "the destination is not an absolute folder path without NUL");
  }
}

}  // namespace

void run_download_job(DownloadJob& job) {
  run_guarded(job, [&] { run_new(job); });
}

void resume_download_job(DownloadJob& job) {
  run_guarded(job, [&] { resume(job); });
}

void create_download_directories(const domain::DownloadConfig& config,
                                 const std::vector<Document>& documents) {
  // Checked even when there are no documents, so a bad destination fails the job either way.
  require_usable_destination(config.destination);
  // Many documents share few folders: 40 receipts and 2 supplier credit notes of 2024 need a
  // single create call. A folder that already exists is no error.
  std::set<std::string> folders;
  for (const Document& document : documents) folders.insert(document_folder(document, config));
  for (const std::string& folder : folders) {
    or_app_error(directory_failed,
                 [&] { std::filesystem::create_directories(config.destination + "/" + folder); });
  }
}

void enqueue_documents(queue::DocumentQueue& queue, std::vector<Document> documents) {
  queue.append(std::move(documents));
}

DownloadJob new_download_job(Emit emit, std::uint32_t download_id, domain::DownloadConfig config,
                             std::shared_ptr<sqlite::Database> database,
                             const abaninja::api::AbaClient& abaninja, swidoc::SwidocState swidoc,
                             const CancelToken& token, JobSettings settings) {
  // The workers' link requests end with their transfers too.
  const net::TransferAbort transfers;
  // The values follow the member order of DownloadJob, so a new field needs its value at the same
  // position. The client and the job's transfers field share one abort, which lets a single raise
  // end both kinds of transfer.
  return DownloadJob{std::move(emit),
                     download_id,
                     std::move(config),
                     std::move(database),
                     abaninja.watching(transfers),
                     std::move(swidoc),
                     token,
                     std::move(settings),
                     transfers,
                     std::make_shared<Counters>(),
                     std::make_shared<queue::DocumentQueue>(),
                     std::make_shared<instance::PathLocks>(),
                     std::make_shared<persistence::JobStatements>()};
}

}  // namespace quillbay::download::process
