#include "download/download_state.h"

namespace quillbay::download {

RunningJob::~RunningJob() { stop(); }

// A moved-from job has no thread left, and its token copy is not its to cancel.
void RunningJob::stop() {
  if (!task_.joinable()) return;
  token_.cancel();
  task_.join();
}

void cancel_running_job(RunningJob job) { job.stop(); }

}  // namespace quillbay::download
