#include "download/process/queue/workers.h"

#include <thread>
#include <vector>

#include "domain/app_error.h"
#include "download/process/instance/process_document.h"
#include "download/process/persistence/records.h"
#include "download/process/queue/document_queue.h"
#include "log/log.h"

namespace quillbay::download::process::queue {
namespace {

using domain::ProcessState;

// The document's outcome; whatever it throws is its failure, never the worker's.
std::optional<AppError> outcome_of(instance::Worker& worker, const domain::Document& document) {
  try {
    instance::process_document(worker, document);
    return std::nullopt;
  } catch (const AppError& error) {
    return error;
  } catch (const std::exception& error) {
    return to_app_error(instance::fetch_failed, describe_exception(error));
  } catch (...) {
    return new_app_error(instance::fetch_failed, "an unknown failure");
  }
}

void end_document(DownloadJob& job, const domain::Document& document,
                  const std::optional<AppError>& failure) {
  if (!failure) {
    persistence::finish_document(job, document, ProcessState::Done);
    return;
  }
  persistence::record_message(job, document.uuid, domain::Severity::Error, failure->code());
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
    instance::Worker worker{job, job.config,
                            net::HttpClient(instance::pdf_client_options(job.fetch_options))};
    run_worker(worker);
  } catch (const std::exception& error) {
    log::error("quillbay::download", "a worker ended unexpectedly: " + describe_exception(error));
  } catch (...) {
    log::error("quillbay::download", "a worker ended unexpectedly");
  }
}

}  // namespace

void run_queue(DownloadJob& job) {
  std::vector<std::thread> workers;
  workers.reserve(workers_per_job);
  for (int i = 0; i < workers_per_job; ++i) {
    try {
      workers.emplace_back([&job] { run_worker_guarded(job); });
    } catch (const std::system_error& error) {
      log::error("quillbay::download", "a worker could not start: " + describe_exception(error));
    }
  }
  for (std::thread& worker : workers) worker.join();
  persistence::finish_download(job, job.token.is_cancelled());
}

}  // namespace quillbay::download::process::queue
