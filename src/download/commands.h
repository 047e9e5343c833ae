#pragma once
// The page's commands of the download engine:
//   download_start {config: DownloadConfig} -> the new job's download id
//   download_retry {downloadId: u32} -> null
//   download_cancel -> null
//   download_path {document: Document, config: DownloadConfig} -> the file's path
// Start and retry stop the running job and wait for its end before they go
// on; they hold the AbaNinja state's lock, then the download state's, across
// that wait (always in that order). Failures: abaninja/login-required,
// download/sqlite-failed.
#include <string>

#include "download/process/job.h"
#include "shell/app.h"
#include "shell/commands.h"
#include "sqlite/database.h"

namespace quillbay::download {

struct DownloadSettings {
  // The SQL plugin's connection that holds the history, e.g. "sqlite:default.db".
  std::string database_connection;
  // The PDF fetch's time-outs (redirects are the engine's) and the cancel's grace.
  process::JobSettings job;
};

shell::CommandList download_commands(DownloadSettings settings);

// At exit, before the database and the instance lock go: the running job is
// cancelled and has ended (its rows final, no temporary file left) when this
// returns, within the cancel's grace and a second or so. Later starts and
// retries end their job at once. Never throws.
void end_running_job(shell::App& app) noexcept;

// At start, once the database is open: what a process that ended left
// running is marked cancelled, and the temporary files of its documents are
// removed. A failure is logged and reported, then dropped.
void cancel_interrupted_downloads(shell::App& app, const DownloadSettings& settings);

}  // namespace quillbay::download
