#include "download/process/queue/workers.h"

#include <atomic>
#include <thread>
#include <vector>

#include "domain/app_error.h"
#include "download/process/instance/process_document.h"
#include "download/process/persistence/records.h"
#include "download/process/queue/document_queue.h"
#include "log/log.h"
#include "net/http_error.h"

namespace quillbay::download::process::queue {
namespace {

using domain::ProcessState;

// How a document ended: done, failed with an error, or cut off by the
// cancel's abort (no failure of its own).
struct Outcome {
  std::optional<AppError> failure;
  bool aborted = false;
};

// The document's outcome; whatever it throws is its failure, never the worker's.
Outcome outcome_of(instance::Worker& worker, const domain::Document& document) {
  try {
    instance::process_document(worker, document);
    return {};
  } catch (const AppError& error) {
    return {error};
  } catch (const net::HttpError& error) {
    if (error.kind() == net::HttpErrorKind::Aborted) return {std::nullopt, true};
    return {to_app_error(instance::fetch_failed, describe_exception(error))};
  } catch (const std::exception& error) {
    return {to_app_error(instance::fetch_failed, describe_exception(error))};
  } catch (...) {
    return {new_app_error(instance::fetch_failed, "an unknown failure")};
  }
}

// An aborted document ends Cancelled without a message: it is not done, and a
// retry takes it up as it takes up the documents never begun.
void end_document(DownloadJob& job, const domain::Document& document, const Outcome& outcome) {
  if (outcome.aborted) {
    persistence::finish_document(job, document, ProcessState::Cancelled);
    return;
  }
  if (!outcome.failure) {
    persistence::finish_document(job, document, ProcessState::Done);
    return;
  }
  persistence::record_message(job, document.uuid, domain::Severity::Error, outcome.failure->code());
  persistence::finish_document(job, document, ProcessState::Failed);
}

void run_worker(instance::Worker& worker) {
  DownloadJob& job = worker.job;
  while (true) {
    const auto document = job.queue->take(
        [&](const domain::Document& taken) { persistence::start_document(job, taken); });
    if (!document) return;
    end_document(job, *document, outcome_of(worker, *document));
    if (job.token.is_cancelled()) return;
  }
}

void run_worker_guarded(DownloadJob& job) {
  try {
    const net::HttpClient http(instance::pdf_client_options(job.settings.fetch_options));
    instance::Worker worker{job, job.config, http.watching(job.transfers)};
    run_worker(worker);
  } catch (const std::exception& error) {
    log::error("quillbay::download", "a worker ended unexpectedly: " + describe_exception(error));
  } catch (...) {
    log::error("quillbay::download", "a worker ended unexpectedly");
  }
}

// After a cancel, the documents under way get the grace to finish; past it
// their transfers are aborted, so that no silent or trickling peer holds the
// job's end.
void abort_transfers_after_grace(DownloadJob& job, const std::atomic<int>& running) {
  const auto ended = [&] { return running.load() == 0; };
  job.token.wait([&] { return ended() || job.token.is_cancelled(); });
  if (ended()) return;
  const auto deadline = std::chrono::steady_clock::now() + job.settings.cancel_grace;
  if (!job.token.wait_until(deadline, ended)) job.transfers.raise();
}

}  // namespace

void run_queue(DownloadJob& job) {
  std::vector<std::thread> workers;
  workers.reserve(workers_per_job);
  std::atomic<int> running{0};
  for (int i = 0; i < workers_per_job; ++i) {
    ++running;
    try {
      workers.emplace_back([&job, &running] {
        run_worker_guarded(job);
        --running;
        job.token.notify();
      });
    } catch (const std::system_error& error) {
      --running;
      log::error("quillbay::download", "a worker could not start: " + describe_exception(error));
    }
  }
  abort_transfers_after_grace(job, running);
  for (std::thread& worker : workers) worker.join();
  persistence::finish_download(job, job.token.is_cancelled());
}

}  // namespace quillbay::download::process::queue
