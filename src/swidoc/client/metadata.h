#pragma once
// What Swidoc keeps beside an archived file: its name and archive path, a
// description, tags, search attributes and the archive duration, with the
// words in the language of the download.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "domain/types.h"

namespace quillbay::swidoc::client {

struct SearchAttribute {
  std::string name;
  std::string value;

  bool operator==(const SearchAttribute&) const = default;
};

// "AbaNinja", the tenant, the year (four digits), the kind's label.
std::vector<std::string> swidoc_tags(const domain::DownloadConfig& config,
                                     const domain::Document& document);
// Tenant, date, number, then the receiver and the amount when there are.
std::vector<SearchAttribute> swidoc_search_attributes(const domain::DownloadConfig& config,
                                                      const domain::Document& document);
// "<tenant> - <number> (<kind>)", "<Date>: dd.mm.yyyy", then the receiver and
// amount lines when there are, joined by line feeds.
std::string swidoc_description(const domain::DownloadConfig& config,
                               const domain::Document& document);
// Years of 366 days; none for Unlimited. Off archives nothing and has no
// duration: std::invalid_argument.
std::optional<std::uint64_t> archive_duration_ms(domain::SwidocMode mode);
// "1234.50 CHF": two decimals, a full stop, no grouping, whatever the
// locale; none unless the document has both amount and currency.
std::optional<std::string> format_amount(const domain::Document& document);

// The metadata object, keys in the order Swidoc expects. `folder` is the
// document's folder below the target folder.
nlohmann::ordered_json upload_metadata(const domain::DownloadConfig& config,
                                       const domain::Document& document, std::string_view folder);
// The compact body {"fileContent": Base64 of the file, "metadata": ...}.
std::string upload_body(std::string_view file_bytes, const nlohmann::ordered_json& metadata);

// Standard Base64 with "=" padding and no line breaks.
std::string base64_encode(std::string_view bytes);

}  // namespace quillbay::swidoc::client
