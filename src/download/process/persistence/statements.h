#pragma once
// The statements of the download engine, as stored in the code: values are
// always bound, never spliced into the text.
#include <array>
#include <string_view>

namespace quillbay::download::process::persistence::sql {

// The two INSERTs of records name their columns in these orders, and bind
// their values in them: the record's own columns through its row mapping,
// the others (the job's) beside them.
inline constexpr std::array<std::string_view, 9> download_insert_columns{
    "started_at", "state",       "tenant_id", "tenant_name", "range_from",
    "range_to",   "destination", "language",  "swidoc"};
inline constexpr std::array<std::string_view, 11> document_insert_columns{
    "uuid",   "download_id", "remote_id", "kind",     "date", "file_name",
    "number", "receiver",    "amount",    "currency", "state"};

inline constexpr std::string_view select_download = "SELECT * FROM downloads WHERE id = ? ";
static_assert(select_download.size() == 37);

inline constexpr std::string_view count_documents =
    "SELECT count(*) FROM documents WHERE download_id = ?";

inline constexpr std::string_view select_documents_to_do =
    "SELECT * FROM documents WHERE download_id = ? AND state <> ?";

inline constexpr std::string_view start_document =
    "\n        UPDATE documents "
    "\n        SET state = ?, started_at = ?"
    "\n        WHERE uuid = ?\n    ";

inline constexpr std::string_view finish_document =
    "\n        UPDATE documents "
    "\n        SET state = ?, ended_at = ?"
    "\n        WHERE uuid = ?\n    ";

inline constexpr std::string_view insert_message =
    "\n        INSERT INTO messages (download_id, document_uuid, instant, severity, code)"
    "\n        VALUES (?, ?, ?, ?, ?)\n    ";

inline constexpr std::string_view update_download_state =
    "\n        UPDATE downloads "
    "\n        SET state = ?, ended_at = ?"
    "\n        WHERE id = ? \n    ";

// At start: what a process that ended left running.
inline constexpr std::string_view select_left_running_documents =
    "SELECT * FROM documents WHERE state = ?";
inline constexpr std::string_view cancel_left_running_downloads =
    "UPDATE downloads SET state = ?, ended_at = ? WHERE state = ?";
inline constexpr std::string_view cancel_left_running_documents =
    "UPDATE documents SET state = ?, ended_at = ? WHERE state = ?";

}  // namespace quillbay::download::process::persistence::sql
