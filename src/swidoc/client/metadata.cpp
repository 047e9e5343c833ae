/*
 * Builds the JSON body of an upload from a document and its download's settings. upload_metadata
 * gathers tags, search attributes, description and archive duration into one object, and
 * upload_body sets it beside the file's bytes in Base64. Labels come from one translation helper,
 * and dates and amounts from one formatter each, so the description and the search attributes show
 * the same words and values. Receiver and amount are left out of both when the document lacks
 * them.
 */
#include "swidoc/client/metadata.h"

#include <fmt/format.h>
#include <openssl/evp.h>

#include <stdexcept>

#include "domain/labels.h"

namespace quillbay::swidoc::client {
namespace {

using domain::Date;
using domain::Document;
using domain::DownloadConfig;

// Serves both as the first tag and as the top folder of filePath, so a change here also moves new
// uploads to another archive path.
constexpr std::string_view product_tag = "AbaNinja";
// The 64-bit type matters: five years come to 158,112,000,000 ms, beyond 32 bits, and the products
// below take their width from this factor.
constexpr std::uint64_t day_ms = 86'400'000;

// The label of a key in the download's language, or the key itself.
std::string label(std::string_view key, const DownloadConfig& config) {
  // A key without a translation appears as itself, such as "search.date", instead of failing the
  // upload.
  return domain::translate_label(key, domain::language_code(config.language))
      .value_or(std::string(key));
}

// Integer formatting of fmt ignores the locale.
std::string year_text(const Date& date) {
  return fmt::format("{:04}", static_cast<int>(date.year()));
}

std::string swiss_date(const Date& date) {
  // Day and month are padded to two digits: 7 March 2024 becomes "07.03.2024".
  return fmt::format("{:02}.{:02}.{:04}", static_cast<unsigned>(date.day()),
                     static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
}

}  // namespace

std::vector<std::string> swidoc_tags(const DownloadConfig& config, const Document& document) {
  return {std::string(product_tag), config.tenant_name, year_text(document.date),
          domain::kind_label(document.kind, config.language)};
}

std::vector<SearchAttribute> swidoc_search_attributes(const DownloadConfig& config,
                                                      const Document& document) {
  // These three are present for any document, in this order; the optional ones follow.
  std::vector<SearchAttribute> attributes{
      {label("search.tenant", config), config.tenant_name},
      {label("search.date", config), swiss_date(document.date)},
      {label("search.number", config), document.number},
  };
  if (document.receiver)
    attributes.push_back({label("search.receiver", config), *document.receiver});
  if (const auto amount = format_amount(document)) {
    attributes.push_back({label("search.amount", config), *amount});
  }
  return attributes;
}

std::string swidoc_description(const DownloadConfig& config, const Document& document) {
  // The first line has a fixed form without labels; the lines after it pair a translated label
  // with a value.
  std::string text = fmt::format("{} - {} ({})", config.tenant_name, document.number,
                                 domain::kind_label(document.kind, config.language));
  text += fmt::format("\n{}: {}", label("search.date", config), swiss_date(document.date));
  if (document.receiver) {
    text += fmt::format("\n{}: {}", label("search.receiver", config), *document.receiver);
  }
  if (const auto amount = format_amount(document)) {
    text += fmt::format("\n{}: {}", label("search.amount", config), *amount);
  }
  return text;
}

std::optional<std::uint64_t> archive_duration_ms(domain::SwidocMode mode) {
  using domain::SwidocMode;
  switch (mode) {
    case SwidocMode::_5:
      // 366 days for each year means the span is never shorter than the calendar years: 5 * 366 =
      // 1830 days, where five calendar years have at most 1827.
      return 5 * 366 * day_ms;
    case SwidocMode::_10:
      return 10 * 366 * day_ms;
    case SwidocMode::_20:
      return 20 * 366 * day_ms;
    case SwidocMode::Unlimited:
      // No value means no limit, which upload_metadata writes as null.
      return std::nullopt;
    case SwidocMode::Off:
      // Off leaves the switch and reaches the throw, so callers must rule it out before they ask
      // for metadata.
      break;
  }
  throw std::invalid_argument("a download that does not archive has no archive duration");
}

std::optional<std::string> format_amount(const Document& document) {
  // A number without its currency, or the reverse, counts as no amount. An amount of zero that is
  // present is still written, as "0.00 CHF".
  if (!document.amount || !document.currency) return std::nullopt;
  // fmt's floating-point formatting ignores the locale.
  return fmt::format("{:.2f} {}", *document.amount, *document.currency);
}

nlohmann::ordered_json upload_metadata(const DownloadConfig& config, const Document& document,
                                       std::string_view folder) {
  nlohmann::ordered_json attributes = nlohmann::ordered_json::array();
  // The attributes become an array of name and value objects, which keeps their order.
  for (const auto& attribute : swidoc_search_attributes(config, document)) {
    attributes.push_back(
        nlohmann::ordered_json{{"name", attribute.name}, {"value", attribute.value}});
  }
  const auto duration = archive_duration_ms(config.swidoc);
  // A braced list of pairs that each start with a string becomes an object, and ordered_json keeps
  // the keys as written here. The archiveDuration key stays even when there is no duration, with
  // null as its value.
  return nlohmann::ordered_json{
      {"fileName", document.file_name},
      {"filePath", std::string(product_tag) + "/" + std::string(folder)},
      {"description", swidoc_description(config, document)},
      {"tags", swidoc_tags(config, document)},
      {"archiveDuration", duration ? nlohmann::ordered_json(*duration) : nlohmann::ordered_json()},
      {"searchAttributes", std::move(attributes)},
  };
}

std::string upload_body(std::string_view file_bytes, const nlohmann::ordered_json& metadata) {
  const nlohmann::ordered_json body{{"fileContent", base64_encode(file_bytes)},
                                    {"metadata", metadata}};
  // Compact, and invalid UTF-8 in a name replaced rather than refused.
  return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string base64_encode(std::string_view bytes) {
  // EVP_EncodeBlock takes an int length: encode in pieces of whole groups.
  constexpr std::size_t piece = 3 * 1024 * 1024;
  std::string out;
  // Each group of up to three bytes gives four characters: 4 bytes need (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  // One 3 MiB piece gives 4 MiB of text; the extra byte is for the zero that EVP_EncodeBlock
  // writes at the end.
  std::string buffer(piece / 3 * 4 + 1, '\0');
  // As the piece size is a multiple of three, padding can arise only in the last piece, and the
  // joined text equals one single encoding. Empty input skips the loop and gives an empty string.
  for (std::size_t offset = 0; offset < bytes.size(); offset += piece) {
    const std::string_view part = bytes.substr(offset, piece);
    const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(buffer.data()),
                                        reinterpret_cast<const unsigned char*>(part.data()),
                                        static_cast<int>(part.size()));
    // The returned length excludes the terminating zero, so the zero isn't copied.
    out.append(buffer.data(), static_cast<std::size_t>(written));
  }
  return out;
}

}  // namespace quillbay::swidoc::client
