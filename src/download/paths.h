#pragma once
// Where a document's PDF lies below the job's target folder: one folder per
// tenant, below it one per year, below that one per party. Pure functions of
// their arguments; they touch no file and cannot fail.
#include <string>
#include <string_view>

#include "domain/types.h"

namespace quillbay::download {

// "<tenant>/<year>/<party>": the tenant name cleaned for a file name, the
// document's year (at least four digits) and "Suppliers", "Customers" or
// "Journal" by the document's kind.
std::string document_folder(const domain::Document& document, const domain::DownloadConfig& config);

// "<destination>/<folder>/<fileName>", joined as they are: the destination is
// neither cleaned nor normalised.
std::string document_path(const domain::Document& document, const domain::DownloadConfig& config);

// Where the PDF is written before it replaces the file at document_path: a
// hidden name from the document's uuid in the same folder, short enough to
// fit beside any file name the system allows.
std::string document_temporary_path(const domain::Document& document,
                                    const domain::DownloadConfig& config);

// Whether a job may create its folders below `destination`: an absolute path
// without NUL (the system reads a path up to its first NUL, so one holding it
// would name another folder).
bool is_usable_destination(std::string_view destination);

// Whether `name` is one entry of its folder: not empty, not "." or "..", no "/".
bool is_plain_file_name(std::string_view name);

}  // namespace quillbay::download
