#pragma once
// Where a document's PDF lies below the job's target folder: one folder per
// tenant, below it one per year, below that one per party. Pure functions of
// their arguments; they touch no file and cannot fail.
#include <string>

#include "domain/types.h"

namespace quillbay::download {

// "<tenant>/<year>/<party>": the tenant name cleaned for a file name, the
// document's year (at least four digits) and "Suppliers", "Customers" or
// "Journal" by the document's kind.
std::string document_folder(const domain::Document& document, const domain::DownloadConfig& config);

// "<destination>/<folder>/<fileName>", joined as they are: the destination is
// neither cleaned nor normalised.
std::string document_path(const domain::Document& document, const domain::DownloadConfig& config);

}  // namespace quillbay::download
