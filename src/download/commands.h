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

#include "net/http_client.h"
#include "shell/app.h"
#include "shell/commands.h"
#include "sqlite/database.h"

namespace quillbay::download {

struct DownloadSettings {
  // The SQL plugin's connection that holds the history, e.g. "sqlite:default.db".
  std::string database_connection;
  // Time-outs of each worker's client for the PDF files (redirects are the engine's).
  net::HttpClientOptions fetch_options;
};

shell::CommandList download_commands(DownloadSettings settings);

// At start, once the database is open: what a process that ended left
// running is marked cancelled, and the temporary files of its documents are
// removed. A failure is logged and reported, then dropped.
void cancel_interrupted_downloads(shell::App& app, const DownloadSettings& settings);

}  // namespace quillbay::download
