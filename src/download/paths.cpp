/*
 * Derives where a document's PDF lies from the tenant name, the document's year and its kind. The
 * final and the temporary path are built on the same folder string, so the later rename stays
 * inside one directory. The two predicates check names and destinations as plain strings, without
 * asking the file system.
 */
#include "download/paths.h"

#include <fmt/format.h>

#include <filesystem>

#include "domain/file_name.h"

namespace quillbay::download {
namespace {

std::string_view party_folder(domain::DocumentKind kind) {
  switch (kind) {
    case domain::DocumentKind::Receipt:
    case domain::DocumentKind::SupplierCreditNote:
      return "Suppliers";
    case domain::DocumentKind::Invoice:
    case domain::DocumentKind::CreditNote:
      return "Customers";
    case domain::DocumentKind::Journal:
      return "Journal";
  }
  return "Journal";
}

}  // namespace

std::string document_folder(const domain::Document& document,
                            const domain::DownloadConfig& config) {
  // Only the tenant name needs cleaning here, the other two parts being a number and a fixed word.
  // The year is zero-padded: 987 gives "0987", 2024 stays "2024".
  return fmt::format("{}/{:04}/{}", domain::sanitize_file_name(config.tenant_name),
                     static_cast<int>(document.date.year()), party_folder(document.kind));
}

std::string document_path(const domain::Document& document, const domain::DownloadConfig& config) {
  return config.destination + "/" + document_folder(document, config) + "/" + document.file_name;
}

std::string document_temporary_path(const domain::Document& document,
                                    const domain::DownloadConfig& config) {
  return config.destination + "/" + document_folder(document, config) + "/." + document.uuid +
         ".part";
}

bool is_usable_destination(std::string_view destination) {
  return std::filesystem::path(destination).is_absolute() &&
         destination.find('\0') == std::string_view::npos;
}

// Names such as "..." or ".a" pass; "a/b" does not.
bool is_plain_file_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

}  // namespace quillbay::download
