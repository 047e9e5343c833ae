#include "download/process/persistence/records.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <map>
#include <optional>

#include "analytics/analytics.h"
#include "domain/json_codec.h"
#include "domain/row_codec.h"
#include "download/process/persistence/event_names.h"
#include "download/process/persistence/statements.h"
#include "download/process/persistence/times.h"

namespace quillbay::download::process::persistence {
namespace {

using domain::ProcessState;
using domain::to_sql_value;

constexpr std::size_t rows_per_insert = 500;

// The page may be gone or busy; the job goes on either way.
void emit_dropping_failure(const DownloadJob& job, const std::string& event,
                           shell::Outgoing payload) {
  try {
    job.emit(event, std::move(payload));
  } catch (...) {
  }
}

// A statement whose failure is logged, reported and then dropped.
void execute_dropping_failure(sqlite::Database& database, sqlite::PreparedStatement& statement,
                              const std::vector<sqlite::Value>& values) {
  try {
    or_app_error(sqlite_failed, [&] { statement.execute(database, values); });
  } catch (const AppError&) {
  }
}

void move_counters(domain::DownloadCounts& counts, ProcessState state) {
  switch (state) {
    case ProcessState::Running:
      --counts.pending;
      ++counts.running;
      break;
    case ProcessState::Done:
      --counts.running;
      ++counts.done;
      break;
    case ProcessState::Failed:
      --counts.running;
      ++counts.failed;
      break;
    case ProcessState::Cancelled:  // cut off by a cancel: back among those not taken
      --counts.running;
      ++counts.pending;
      break;
    case ProcessState::Pending:
      break;
  }
}

// A job whose workers left documents untouched (none could start) did not
// export its range: that is no Done.
ProcessState end_state_of(const domain::DownloadCounts& counts, bool cancelled) {
  if (cancelled) return ProcessState::Cancelled;
  const bool unfinished = counts.pending + counts.running > 0;
  return counts.errors > 0 || unfinished ? ProcessState::Failed : ProcessState::Done;
}

// With the counters' lock held: the row, then "Download Ended" once it is stored.
bool store_end(DownloadJob& job, ProcessState state) {
  try {
    update_download_state(job, state);
  } catch (const AppError&) {
    return false;
  }
  analytics::capture_download_ended("Download Ended", job.download_id, job.counters->counts);
  return true;
}

// "INSERT INTO <table> (<columns>)"
template <std::size_t N>
std::string insert_head(std::string_view table, const std::array<std::string_view, N>& columns) {
  std::string text = "INSERT INTO " + std::string(table) + " (";
  for (const std::string_view column : columns) {
    if (text.back() != '(') text += ", ";
    text += column;
  }
  return text + ")";
}

// One row's placeholders: "(?, ?, ?)" for three columns.
std::string placeholders(std::size_t columns) {
  std::string text = "(";
  for (std::size_t i = 0; i < columns; ++i) text += i == 0 ? "?" : ", ?";
  return text + ")";
}

std::string insert_download_text() {
  return "\n        " + insert_head("downloads", sql::download_insert_columns) +
         "\n        VALUES " + placeholders(sql::download_insert_columns.size()) + "\n    ";
}

// Followed directly by "VALUES " and one group of placeholders per row.
std::string insert_documents_text(std::size_t rows) {
  const std::string group = placeholders(sql::document_insert_columns.size());
  std::string text = insert_head("documents", sql::document_insert_columns) + "VALUES ";
  for (std::size_t row = 0; row < rows; ++row) {
    if (row > 0) text += ", ";
    text += group;
  }
  return text;
}

using JobValues = std::initializer_list<std::pair<std::string_view, sqlite::Value>>;

// A row's values in the order of `columns`: the job's own from `job_values`,
// the others as the record's row mapping writes them.
template <class Record, std::size_t N>
void append_row_values(std::vector<sqlite::Value>& values,
                       const std::array<std::string_view, N>& columns, const Record& record,
                       JobValues job_values) {
  for (const std::string_view column : columns) {
    const auto own = std::find_if(job_values.begin(), job_values.end(),
                                  [&](const auto& value) { return value.first == column; });
    values.push_back(own != job_values.end() ? own->second : domain::column_value(record, column));
  }
}

}  // namespace

shell::Outgoing status_payload(const domain::DownloadCounts& counts, std::uint32_t download_id,
                               std::string_view document_uuid, ProcessState state) {
  return shell::Outgoing{{"status", counts},
                         {"downloadId", download_id},
                         {"documentUuid", document_uuid},
                         {"state", domain::to_number(state)}};
}

shell::Outgoing message_payload(std::uint32_t download_id, std::string_view document_uuid,
                                domain::Severity severity, std::string_view code) {
  return shell::Outgoing{{"downloadId", download_id},
                         {"documentUuid", document_uuid},
                         {"severity", domain::to_number(severity)},
                         {"code", code}};
}

shell::Outgoing done_payload(const domain::DownloadCounts& counts, std::uint32_t download_id,
                             ProcessState state, const std::string* code) {
  return shell::Outgoing{{"status", counts},
                         {"downloadId", download_id},
                         {"state", domain::to_number(state)},
                         {"code", code ? shell::Outgoing(*code) : shell::Outgoing(nullptr)}};
}

void emit_document_status(DownloadJob& job, std::string_view uuid, ProcessState state) {
  std::lock_guard lock(job.counters->mutex);
  move_counters(job.counters->counts, state);
  emit_dropping_failure(job, status_event,
                        status_payload(job.counters->counts, job.download_id, uuid, state));
}

void start_document(DownloadJob& job, const domain::Document& document) {
  emit_document_status(job, document.uuid, ProcessState::Running);
  execute_dropping_failure(*job.database, job.statements->start_document,
                           {to_sql_value(ProcessState::Running), stored_now(), document.uuid});
}

void finish_document(DownloadJob& job, const domain::Document& document, ProcessState end_state) {
  emit_document_status(job, document.uuid, end_state);
  execute_dropping_failure(*job.database, job.statements->finish_document,
                           {to_sql_value(end_state), stored_now(), document.uuid});
}

void record_message(DownloadJob& job, std::string_view uuid, domain::Severity severity,
                    std::string_view code) {
  {
    std::lock_guard lock(job.counters->mutex);
    if (severity == domain::Severity::Warning) ++job.counters->counts.warnings;
    if (severity == domain::Severity::Error) ++job.counters->counts.errors;
  }
  emit_dropping_failure(job, message_event, message_payload(job.download_id, uuid, severity, code));
  execute_dropping_failure(*job.database, job.statements->insert_message,
                           {std::int64_t{job.download_id}, std::string(uuid), stored_now(),
                            to_sql_value(severity), std::string(code)});
}

void update_download_state(DownloadJob& job, ProcessState state) {
  or_app_error(sqlite_failed, [&] {
    job.database->execute(sql::update_download_state,
                          {to_sql_value(state), stored_now(), std::int64_t{job.download_id}});
  });
}

bool finish_download(DownloadJob& job, bool cancelled) {
  std::lock_guard lock(job.counters->mutex);
  const ProcessState state = end_state_of(job.counters->counts, cancelled);
  emit_dropping_failure(job, done_event,
                        done_payload(job.counters->counts, job.download_id, state, nullptr));
  return store_end(job, state);
}

void fail_download(DownloadJob& job, const AppError& error) {
  std::lock_guard lock(job.counters->mutex);
  emit_dropping_failure(
      job, done_event,
      done_payload(job.counters->counts, job.download_id, ProcessState::Failed, &error.code()));
  store_end(job, ProcessState::Failed);
}

std::uint32_t insert_download(sqlite::Database& database, const domain::DownloadConfig& config) {
  const sqlite::ExecResult result = or_app_error(sqlite_failed, [&] {
    static const std::string statement = insert_download_text();
    std::vector<sqlite::Value> values;
    append_row_values(
        values, sql::download_insert_columns, config,
        {{"started_at", stored_now()}, {"state", to_sql_value(ProcessState::Running)}});
    return database.execute(statement, values);
  });
  if (result.last_insert_id < 0 ||
      result.last_insert_id > std::numeric_limits<std::uint32_t>::max()) {
    throw new_app_error(sqlite_failed, "the new download id does not fit 32 bits");
  }
  return static_cast<std::uint32_t>(result.last_insert_id);
}

domain::DownloadConfig read_download_config(sqlite::Database& database, std::uint32_t download_id) {
  return or_app_error(sqlite_failed, [&] {
    const auto rows = database.select(sql::select_download, {std::int64_t{download_id}});
    if (rows.empty()) {
      throw new_app_error(sqlite_failed,
                          "no rows returned by a query that expected to return at least one row");
    }
    return domain::download_config_from_row(rows.front());
  });
}

void store_documents(sqlite::Database& database, std::uint32_t download_id,
                     const std::vector<domain::Document>& documents) {
  if (documents.empty()) return;
  or_app_error(sqlite_failed, [&] {
    database.with([&](sqlite::Connection& connection) {
      sqlite::transaction(connection, [&] {
        for (std::size_t first = 0; first < documents.size(); first += rows_per_insert) {
          const std::size_t rows = std::min(rows_per_insert, documents.size() - first);
          std::vector<sqlite::Value> values;
          values.reserve(rows * sql::document_insert_columns.size());
          for (std::size_t i = first; i < first + rows; ++i) {
            append_row_values(values, sql::document_insert_columns, documents[i],
                              {{"download_id", std::int64_t{download_id}},
                               {"state", to_sql_value(ProcessState::Pending)}});
          }
          connection.execute(insert_documents_text(rows), values);
        }
      });
    });
  });
}

bool has_documents(sqlite::Database& database, std::uint32_t download_id) {
  return or_app_error(sqlite_failed, [&] {
    const auto rows = database.select(sql::count_documents, {std::int64_t{download_id}});
    return std::get<std::int64_t>(rows.at(0).at(0)) > 0;
  });
}

std::vector<domain::Document> documents_to_do(sqlite::Database& database,
                                              std::uint32_t download_id) {
  return or_app_error(sqlite_failed, [&] {
    std::vector<domain::Document> documents;
    for (const sqlite::Row& row :
         database.select(sql::select_documents_to_do,
                         {std::int64_t{download_id}, to_sql_value(ProcessState::Done)})) {
      documents.push_back(domain::document_from_row(row));
    }
    return documents;
  });
}

std::vector<std::pair<domain::Document, domain::DownloadConfig>> interrupted_documents(
    sqlite::Database& database) {
  std::map<std::uint32_t, std::optional<domain::DownloadConfig>> configs;
  const auto config_of = [&](std::uint32_t download_id) -> std::optional<domain::DownloadConfig>& {
    auto [config, unread] = configs.try_emplace(download_id);
    if (unread) {
      try {
        config->second = read_download_config(database, download_id);
      } catch (const AppError&) {
      }
    }
    return config->second;
  };
  return or_app_error(sqlite_failed, [&] {
    std::vector<std::pair<domain::Document, domain::DownloadConfig>> found;
    for (const sqlite::Row& row : database.select(sql::select_left_running_documents,
                                                  {to_sql_value(ProcessState::Running)})) {
      const auto download_id = std::get<std::int64_t>(row.at("download_id"));
      const auto& config = config_of(static_cast<std::uint32_t>(download_id));
      if (config) found.emplace_back(domain::document_from_row(row), *config);
    }
    return found;
  });
}

void cancel_left_running(sqlite::Database& database) {
  or_app_error(sqlite_failed, [&] {
    const std::string now = stored_now();
    for (const std::string_view statement :
         {sql::cancel_left_running_downloads, sql::cancel_left_running_documents}) {
      database.execute(statement, {to_sql_value(ProcessState::Cancelled), now,
                                   to_sql_value(ProcessState::Running)});
    }
  });
}

}  // namespace quillbay::download::process::persistence
