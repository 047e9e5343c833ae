#pragma once
// What a worker does with one document: AbaNinja names its PDF link, the PDF
// streams from that link into the document's place in the folder tree (never
// whole in memory), and when the job archives, the written file goes to
// Swidoc. Runs on a worker thread, up to three at once per job, without any
// lock of the job but the one on the document's path.
#include <filesystem>
#include <functional>
#include <string>

#include "domain/types.h"
#include "download/process/job.h"
#include "net/http_client.h"

namespace quillbay::download::process::instance {

inline constexpr std::string_view fetch_failed = "download/fetch-failed";
inline constexpr std::string_view write_failed = "download/write-failed";
inline constexpr std::string_view file_overwritten = "download/file-overwritten";

// One worker's share of its job: its own copy of the settings and its own
// HTTP client for the PDF files, which watches the job's transfer abort.
struct Worker {
  DownloadJob& job;
  domain::DownloadConfig config;
  net::HttpClient http;
};

// The worker's client for the PDF files: redirects followed, at most 10, each
// to http or https only.
net::HttpClientOptions pdf_client_options(net::HttpClientOptions base);

// Throws AppError: the link's codes (resolve_pdf_url), download/fetch-failed,
// shared/network-issues, download/write-failed, or the upload's codes;
// net::HttpError of kind Aborted once the job's transfers are aborted.
void process_document(Worker& worker, const domain::Document& document);

// Where a PDF goes: the file at `path`, written first as `temporary` beside it.
struct PdfTarget {
  std::filesystem::path path;
  std::filesystem::path temporary;
};

// GETs `url` without any header of ours and streams a 2xx answer into the
// target's temporary file, which then replaces the file at its path;
// `on_replacing` runs just before when an entry exists there (also one that
// cannot be replaced). A status outside 2xx, an invalid link, a link of
// another scheme and a broken body are download/fetch-failed (no answer at
// all: shared/network-issues); a file that cannot be written,
// download/write-failed; net::HttpError of kind Aborted when `http` watches an
// abort flag that is raised. On failure the target stays as it was.
void fetch_pdf(const net::HttpClient& http, const std::string& url, const PdfTarget& target,
               const std::function<void()>& on_replacing);

}  // namespace quillbay::download::process::instance
