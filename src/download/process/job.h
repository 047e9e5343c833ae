#pragma once
// What one download job works on, shared by the job's thread and its three
// worker threads (which the job joins before it ends): the settings, the
// database, the counters, the queue, the service clients and the
// cancellation flag that the commands keep a copy of.
#include <atomic>
#include <chrono>
#include <condition_variable>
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
// changes nothing. Copies share the flag. The job waits on it for its
// workers' ends and for a cancel at once.
class CancelToken {
 public:
  CancelToken() = default;
  // Copies only: a moved-from token would have no flag left to cancel.
  CancelToken(const CancelToken&) = default;
  CancelToken& operator=(const CancelToken&) = default;

  void cancel() const;
  bool is_cancelled() const { return shared_->cancelled.load(); }

  // Wakes the waits below to look at their condition again.
  void notify() const;
  // Until `done()` holds; it is looked at after each cancel() and notify().
  void wait(const std::function<bool()>& done) const;
  // The same, giving up at `deadline`; whether `done()` held.
  bool wait_until(std::chrono::steady_clock::time_point deadline,
                  const std::function<bool()>& done) const;

 private:
  struct Shared {
    std::atomic<bool> cancelled{false};
    std::mutex mutex;
    std::condition_variable changed;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

// The product's settings of the PDF fetch: besides the client's time-outs, a
// transfer that moves less than 1 KiB/s for 30 s fails its document; far
// below any usable speed, it would hold its worker without end.
net::HttpClientOptions pdf_fetch_options();

// What every job of the commands works with.
struct JobSettings {
  net::HttpClientOptions fetch_options = pdf_fetch_options();  // of each worker's own client
  // After a cancel, how long the documents under way get to finish before
  // their transfers are aborted (they end Cancelled, for a retry to take up).
  std::chrono::milliseconds cancel_grace{5'000};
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
  JobSettings settings;
  // Raised once the cancel's grace has passed: the workers' link requests,
  // PDF fetches and uploads end where they are.
  net::TransferAbort transfers;
  std::shared_ptr<Counters> counters = std::make_shared<Counters>();
  std::shared_ptr<queue::DocumentQueue> queue;
  std::shared_ptr<instance::PathLocks> paths;
  std::shared_ptr<persistence::JobStatements> statements;  // kept prepared for the job's life
};

// A job with a zeroed counter record, an empty queue, no path in use and its
// per-document statements not yet prepared.
DownloadJob new_download_job(Emit emit, std::uint32_t download_id, domain::DownloadConfig config,
                             std::shared_ptr<sqlite::Database> database,
                             const abaninja::api::AbaClient& abaninja, swidoc::SwidocState swidoc,
                             const CancelToken& token, JobSettings settings);

}  // namespace quillbay::download::process
