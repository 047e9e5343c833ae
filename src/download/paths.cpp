#include "download/paths.h"

#include <fmt/format.h>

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
  return fmt::format("{}/{:04}/{}", domain::sanitize_file_name(config.tenant_name),
                     static_cast<int>(document.date.year()), party_folder(document.kind));
}

std::string document_path(const domain::Document& document, const domain::DownloadConfig& config) {
  return config.destination + "/" + document_folder(document, config) + "/" + document.file_name;
}

}  // namespace quillbay::download
