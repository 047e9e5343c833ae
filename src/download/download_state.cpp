#include "download/download_state.h"

namespace quillbay::download {

RunningJob::~RunningJob() { stop(); }

void RunningJob::stop() {
  token_.cancel();
  if (task_.joinable()) task_.join();
}

void cancel_running_job(RunningJob job) { job.stop(); }

}  // namespace quillbay::download
