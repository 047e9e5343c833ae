#pragma once
// The archiving of one written document in Swidoc, as a download worker
// calls it once the file is complete on disk.
#include <optional>
#include <string>
#include <string_view>

#include "domain/types.h"
#include "swidoc/client/upload_request.h"
#include "swidoc/swidoc_state.h"

namespace quillbay::swidoc {

// Reads the file at `path` back, builds its metadata in the download's
// language and uploads both with the token held at that moment. `folder` is
// the document's folder below the target folder (the download engine's
// document_folder); the archive path is "AbaNinja/" and that folder.
// Throws AppError: swidoc/file-not-found (checked before the token),
// swidoc/token-required, swidoc/token-invalid, swidoc/upload-failed,
// shared/network-issues; net::HttpError of kind Aborted once `abort` is raised.
client::UploadOutcome upload_document(const SwidocState& state,
                                      const domain::DownloadConfig& config,
                                      const domain::Document& document, const std::string& path,
                                      std::string_view folder,
                                      std::optional<net::TransferAbort> abort = std::nullopt);

}  // namespace quillbay::swidoc
