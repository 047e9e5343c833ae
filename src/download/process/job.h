#pragma once
// What one download job works on, shared by the job's thread and its three
// worker threads (which the job joins before it ends): the settings, the
// database, the counters, the queue, the service clients and the
// cancellation flag that the commands keep a copy of.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "abaninja/api/aba_client.h"
#include "domain/types.h"
#include "net/http_client.h"
#include "shell/ipc.h"
#include "sqlite/database.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::download::process {

namespace queue {
class DocumentQueue;
}
namespace instance {
class PathLocks;
}
namespace persistence {
struct JobStatements;
}

// A shared flag: cancel is idempotent, and cancelling after the job ended
// changes nothing. Copies share the flag.
class CancelToken {
 public:
  CancelToken() = default;
  // Copies only: a moved-from token would have no flag left to cancel.
  CancelToken(const CancelToken&) = default;
  CancelToken& operator=(const CancelToken&) = default;

  void cancel() const { flag_->store(true); }
  bool is_cancelled() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

// The job's counters behind their own lock. Lock order inside a job: the
// queue before the counters, never the reverse.
struct Counters {
  std::mutex mutex;
  domain::DownloadCounts counts;
};

// Hands an event to the page; never blocks on it.
using Emit = std::function<void(const std::string& event, shell::Outgoing payload)>;

struct DownloadJob {
  Emit emit;
  std::uint32_t download_id = 0;
  domain::DownloadConfig config;
  std::shared_ptr<sqlite::Database> database;
  abaninja::api::AbaClient abaninja;  // shares its token source with the signed-in state
  swidoc::SwidocState swidoc;         // shares its token with the state object
  CancelToken token;
  net::HttpClientOptions fetch_options;  // of each worker's own client for the PDF files
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
  std::shared_ptr<queue::DocumentQueue> queue;
  std::shared_ptr<instance::PathLocks> paths;
  std::shared_ptr<persistence::JobStatements> statements;  // kept prepared for the job's life
};

// A job with a zeroed counter record, an empty queue, no path in use and its
// per-document statements not yet prepared.
DownloadJob new_download_job(Emit emit, std::uint32_t download_id, domain::DownloadConfig config,
                             std::shared_ptr<sqlite::Database> database,
                             abaninja::api::AbaClient abaninja, swidoc::SwidocState swidoc,
                             CancelToken token, net::HttpClientOptions fetch_options);

}  // namespace quillbay::download::process
