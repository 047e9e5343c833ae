#pragma once
// The two job routines, each run on the job's own thread: a new job lists
// the tenant's documents of every kind, creates their folders, stores them
// and runs the queue; a retried job takes up its documents that are not done.
// Either ends with exactly one download_done. Nothing escapes them.
#include <vector>

#include "domain/types.h"
#include "download/process/job.h"
#include "download/process/queue/document_queue.h"

namespace quillbay::download::process {

void run_download_job(DownloadJob& job);
void resume_download_job(DownloadJob& job);

// Creates each distinct folder of the documents below the destination (with
// every missing folder above it). An empty or relative destination, or one
// holding a NUL, is refused before anything is created. Throws AppError download/directory-failed.
void create_download_directories(const domain::DownloadConfig& config,
                                 const std::vector<domain::Document>& documents);

// Appends the documents, in their order, to the end of the queue.
void enqueue_documents(queue::DocumentQueue& queue, std::vector<domain::Document> documents);

}  // namespace quillbay::download::process
