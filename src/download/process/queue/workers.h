#pragma once
// The three workers of a job: each takes documents from the end of the
// job's queue and processes them one at a time until the queue is empty or
// the job is cancelled. Every worker is a thread that the job joins; nothing
// a document throws ends a worker, the job or the process.
#include "download/process/job.h"

namespace quillbay::download::process::queue {

inline constexpr int workers_per_job = 3;

// Starts the workers, waits for all of them, then ends the job
// (finish_download, cancelled when the token is cancelled by then).
void run_queue(DownloadJob& job);

}  // namespace quillbay::download::process::queue
