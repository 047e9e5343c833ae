/*
 * Carries out the page's download commands on the one job kept in DownloadState, and ends or
 * cancels jobs when the process exits or has left some behind. Start and retry share their steps:
 * lock the sign-in state, then the download state, stop the old job, let the command prepare its
 * data and choose the routine, and start a thread that owns the new job. Cancel only takes the job
 * out and stops it. Each of these holds the download state's lock to its end, so they cannot
 * interleave.
 */
#include "download/commands.h"

#include <unistd.h>

#include <memory>

#include "abaninja/login/abaninja_state.h"
#include "analytics/analytics.h"
#include "domain/app_error.h"
#include "domain/json_codec.h"
#include "download/download_state.h"
#include "download/paths.h"
#include "download/process/download_job.h"
#include "download/process/persistence/records.h"
#include "log/log.h"
#include "shell/plugins/sql_plugin.h"
#include "shell/state.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::download {
namespace {

using process::DownloadJob;

std::shared_ptr<sqlite::Database> database_of(shell::App& app, const DownloadSettings& settings) {
  auto database = shell::database_pool(app, settings.database_connection);
  if (!database) {
    throw new_app_error(process::persistence::sqlite_failed, "the database is not loaded");
  }
  return database;
}

process::Emit emitter_of(shell::App& app) {
  // Captures `app` by reference, so the app must outlive each job that still emits.
  return [&app](const std::string& event, shell::Outgoing payload) {
    app.emit(event, std::move(payload));
  };
}

// The caller must hold the lock on the state, as `replace_job` and `download_cancel` do. Without a
// job it does nothing.
void stop_running_job(DownloadState& state) {
  if (std::optional<RunningJob> running = state.take()) cancel_running_job(std::move(*running));
}

// The job's thread; the job's data lives on it until the job has ended.
RunningJob start_job(DownloadJob job, void (*routine)(DownloadJob&)) {
  // Copied before the job moves into the thread's function. The routine must not let an exception
  // out, as that would end the process.
  process::CancelToken token = job.token;
  std::thread task([job = std::move(job), routine]() mutable { routine(job); });
  return RunningJob(std::move(task), token);
}

// The steps start and retry share: the locks in their order, the old job
// stopped, then `begin` (the row, the analytics event) and the new job.
template <class Begin>
void replace_job(shell::App& app, const DownloadSettings& settings, Begin&& begin) {
  const auto abaninja = app.state<shell::Mutexed<abaninja::AbaninjaState>>().lock();
  // Refers into the sign-in state, so that lock stays held while the new job is built.
  const abaninja::api::AbaClient& client = abaninja->signed_in_client();
  const auto downloads = app.state<shell::Mutexed<DownloadState>>().lock();
  // A failure before this line leaves the old job running. After it, a failure of the database or
  // of `begin` leaves no job at all, as nothing is stored.
  stop_running_job(*downloads);
  process::CancelToken token;
  const swidoc::SwidocState swidoc = app.state<swidoc::SwidocState>();
  const auto database = database_of(app, settings);
  auto [download_id, config, routine] = begin(*database);
  downloads->store(
      start_job(process::new_download_job(emitter_of(app), download_id, std::move(config), database,
                                          client, swidoc, token, settings.job),
                routine));
}

shell::Outgoing download_start(shell::App& app, const shell::Args& args,
                               const DownloadSettings& settings) {
  // Read before the old job is touched, so a malformed config is refused while that job goes on.
  const auto config =
      args.required<domain::DownloadConfig>("config", domain::download_config_from_json);
  std::uint32_t new_id = 0;
  replace_job(app, settings, [&](sqlite::Database& database) {
    // The row comes first, because the event and the job both need its id.
    new_id = process::persistence::insert_download(database, config);
    analytics::capture_download_started("Download Started", new_id, config);
    return std::tuple{new_id, config, &process::run_download_job};
  });
  return new_id;
}

shell::Outgoing download_retry(shell::App& app, const shell::Args& args,
                               const DownloadSettings& settings) {
  const std::uint32_t download_id = args.u32("downloadId");
  replace_job(app, settings, [&](sqlite::Database& database) {
    // The config comes from the database, not from the page; the event has to use it before it is
    // moved into the tuple.
    domain::DownloadConfig config =
        process::persistence::read_download_config(database, download_id);
    analytics::capture_download_started("Download Restarted", download_id, config);
    return std::tuple{download_id, std::move(config), &process::resume_download_job};
  });
  return nullptr;
}

shell::Outgoing download_cancel(shell::App& app, const shell::Args&) {
  const auto downloads = app.state<shell::Mutexed<DownloadState>>().lock();
  stop_running_job(*downloads);
  return nullptr;
}

shell::Outgoing download_path(shell::App&, const shell::Args& args) {
  const auto document = args.required<domain::Document>("document", domain::document_from_json);
  const auto config =
      args.required<domain::DownloadConfig>("config", domain::download_config_from_json);
  return document_path(document, config);
}

// What the writes of an ended process left beside the documents' files; only
// names the engine itself would have made are removed.
void remove_temporary_files(sqlite::Database& database) {
  for (const auto& [document, config] : process::persistence::interrupted_documents(database)) {
    // A row that fails either check is skipped and the loop goes on; the result of unlink is
    // ignored, so a file already gone does not matter.
    if (!is_usable_destination(config.destination) || !is_plain_file_name(document.uuid)) continue;
    ::unlink(document_temporary_path(document, config).c_str());
  }
}

}  // namespace

shell::CommandList download_commands(DownloadSettings settings) {
  // One const copy for both handlers that need it, alive as long as either of them.
  const auto shared = std::make_shared<const DownloadSettings>(std::move(settings));
  shell::CommandList commands;
  commands.emplace_back("download_start", [shared](shell::App& app, const shell::Args& args) {
    return download_start(app, args, *shared);
  });
  commands.emplace_back("download_retry", [shared](shell::App& app, const shell::Args& args) {
    return download_retry(app, args, *shared);
  });
  commands.emplace_back("download_cancel", download_cancel);
  commands.emplace_back("download_path", download_path);
  return commands;
}

// An exception leaving a noexcept function would end the process, so failures are logged or
// dropped here. The success line is logged only when a job was running.
void end_running_job(shell::App& app) noexcept {
  try {
    const auto downloads = app.state<shell::Mutexed<DownloadState>>().lock();
    std::optional<RunningJob> running = downloads->close();
    if (!running) return;
    cancel_running_job(std::move(*running));
    log::info("quillbay::download", "the download job has ended before the exit");
  } catch (const std::exception& error) {
    log::error("quillbay::download",
               "the running job could not be ended: " + describe_exception(error));
  } catch (...) {
  }
}

// An AppError ends this quietly; other exceptions reach the caller.
void cancel_interrupted_downloads(shell::App& app, const DownloadSettings& settings) {
  try {
    sqlite::Database& database = *database_of(app, settings);
    // Before the cancel, which ends what marks these documents as interrupted;
    // a row that does not read keeps no job from being cancelled.
    try {
      remove_temporary_files(database);
    } catch (const AppError&) {
    }
    process::persistence::cancel_left_running(database);
  } catch (const AppError&) {
  }
}

}  // namespace quillbay::download
