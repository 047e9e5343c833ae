/*
 * Takes one document from its AbaNinja link to a finished file and, if the job archives, on to
 * Swidoc. The HTTP callbacks drive a PdfFile: the response head creates it, the chunks fill it,
 * and the commit after the transfer puts it in place. Errors leave as exceptions, and an
 * uncommitted PdfFile removes its temporary file as it unwinds.
 */
#include "download/process/instance/process_document.h"

#include <optional>

#include "abaninja/api/pdf_links.h"
#include "domain/app_error.h"
#include "download/paths.h"
#include "download/process/instance/path_locks.h"
#include "download/process/instance/pdf_file.h"
#include "download/process/persistence/records.h"
#include "net/errors.h"
#include "swidoc/client/upload_request.h"
#include "swidoc/upload.h"

namespace quillbay::download::process::instance {
namespace {

constexpr long max_redirects = 10;

// A file name or uuid read back from a row may have been changed: each must
// stay one name inside its folder.
void require_plain_names(const domain::Document& document) {
  if (!is_plain_file_name(document.file_name) || !is_plain_file_name(document.uuid)) {
    throw new_app_error(write_failed, "the document's file name is not a plain file name");
  }
}

template <class F>
auto or_write_failed(F&& body) {
  return or_app_error(write_failed, std::forward<F>(body));
}

void archive(Worker& worker, const domain::Document& document, const std::string& path) {
  const swidoc::client::UploadOutcome outcome =
      swidoc::upload_document(worker.job.swidoc, worker.config, document, path,
                              document_folder(document, worker.config), worker.job.transfers);
  // A document Swidoc already has counts as a success with a warning; only a new upload has an id
  // to print.
  if (outcome.already_archived()) {
    persistence::record_message(worker.job, document.uuid, domain::Severity::Warning,
                                "swidoc/file-already-exists");
    return;
  }
  swidoc::client::print_uploaded(*outcome.document_id);
}

}  // namespace

net::HttpClientOptions pdf_client_options(net::HttpClientOptions base) {
  base.redirects.follow = true;
  base.redirects.max_redirects = max_redirects;
  return base;
}

void fetch_pdf(const net::HttpClient& http, const std::string& url, const PdfTarget& target,
               const std::function<void()>& on_replacing) {
  std::optional<PdfFile> file;
  const auto on_head = [&](const net::ResponseHead& head) {
    // Thrown before the file is created, so an error answer leaves nothing on the disk.
    if (head.status < 200 || head.status > 299) throw net::status_error(fetch_failed, head);
    or_write_failed([&] { file.emplace(target.path, target.temporary); });
    return true;
  };
  const auto on_chunk = [&](std::string_view chunk) {
    // Converted inside the callback, so that a full disk is reported as write_failed and not as a
    // failure of the fetch.
    or_write_failed([&] { file->write(chunk); });
    return true;
  };
  net::or_network_error(fetch_failed, [&] {
    http.stream(net::Request{net::Method::Get, url, {}, std::nullopt}, on_head, on_chunk);
  });
  // Without a head there is no PdfFile to commit.
  if (!file) throw new_app_error(fetch_failed, "the transfer ended without an answer");
  or_write_failed([&] { file->commit(on_replacing); });
}

void process_document(Worker& worker, const domain::Document& document) {
  // Comes first, before a request is made or a path is built from these names.
  require_plain_names(document);
  const std::string url =
      abaninja::api::resolve_pdf_url(worker.job.abaninja, worker.config.tenant_id, document);
  const std::string path = document_path(document, worker.config);
  // Held until the function returns, so the upload too reads this document's bytes and not those
  // of another one with the same path.
  const PathLocks::Hold hold = worker.job.paths->hold(path);
  fetch_pdf(worker.http, url, {path, document_temporary_path(document, worker.config)}, [&] {
    persistence::record_message(worker.job, document.uuid, domain::Severity::Warning,
                                file_overwritten);
  });
  if (worker.config.swidoc != domain::SwidocMode::Off) archive(worker, document, path);
}

}  // namespace quillbay::download::process::instance
