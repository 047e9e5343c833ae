#pragma once
// The names of the events in which a job tells the page its progress; the
// page listens under exactly these.
namespace quillbay::download::process::persistence {

inline constexpr const char* status_event = "download_status";
inline constexpr const char* message_event = "download_message";
inline constexpr const char* done_event = "download_done";

}  // namespace quillbay::download::process::persistence
