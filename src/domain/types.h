#pragma once
// The value types every part of the application shares. Enumerations cross
// the page, the events and the database as their numbers, never as names.
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillbay::domain {

enum class Language : std::uint8_t { German = 1, French = 2, Italian = 3, English = 4 };

enum class DocumentKind : std::uint8_t {
  Receipt = 1,  // supplier receipt
  Invoice = 2,
  CreditNote = 3,
  SupplierCreditNote = 4,
  Journal = 5,  // journal document
};

// Archive duration in years of the Swidoc upload; Off uploads nothing.
enum class SwidocMode : std::uint8_t { Off = 0, _5 = 5, _10 = 10, _20 = 20, Unlimited = 255 };

// State of jobs and documents.
enum class ProcessState : std::uint8_t {
  Pending = 0,
  Running = 1,
  Done = 2,
  Failed = 3,
  Cancelled = 4
};

// Severity of recorded messages.
enum class Severity : std::uint8_t { Info = 0, Warning = 1, Error = 2 };

// The name and the accepted values (ascending) of each enumeration.
template <class E>
struct EnumTraits;

template <>
struct EnumTraits<Language> {
  static constexpr std::string_view name = "Language";
  static constexpr std::array values{Language::German, Language::French, Language::Italian,
                                     Language::English};
};
template <>
struct EnumTraits<DocumentKind> {
  static constexpr std::string_view name = "DocumentKind";
  static constexpr std::array values{DocumentKind::Receipt, DocumentKind::Invoice,
                                     DocumentKind::CreditNote, DocumentKind::SupplierCreditNote,
                                     DocumentKind::Journal};
};
template <>
struct EnumTraits<SwidocMode> {
  static constexpr std::string_view name = "SwidocMode";
  static constexpr std::array values{SwidocMode::Off, SwidocMode::_5, SwidocMode::_10,
                                     SwidocMode::_20, SwidocMode::Unlimited};
};
template <>
struct EnumTraits<ProcessState> {
  static constexpr std::string_view name = "ProcessState";
  static constexpr std::array values{ProcessState::Pending, ProcessState::Running,
                                     ProcessState::Done, ProcessState::Failed,
                                     ProcessState::Cancelled};
};
template <>
struct EnumTraits<Severity> {
  static constexpr std::string_view name = "Severity";
  static constexpr std::array values{Severity::Info, Severity::Warning, Severity::Error};
};

template <class E>
constexpr std::uint8_t to_number(E value) {
  return static_cast<std::uint8_t>(value);
}

// The enumeration value with this number, if it is one of the accepted values.
template <class E>
constexpr std::optional<E> enum_from_number(std::uint8_t number) {
  for (E value : EnumTraits<E>::values) {
    if (to_number(value) == number) return value;
  }
  return std::nullopt;
}

// A record or value that could not be read; what() is the reader's message.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A calendar date, written "%Y-%m-%d" everywhere (JSON and database).
using Date = std::chrono::year_month_day;

// Exactly YYYY-MM-DD (four-digit year, two-digit month and day), a real date,
// nothing after it. Throws DecodeError.
Date parse_date(std::string_view text);
// YYYY-MM-DD with zero-padded digits.
std::string format_date(const Date& date);

// One document of a job.
struct Document {
  std::string uuid;  // made by us when the document is listed
  DocumentKind kind = DocumentKind::Receipt;
  Date date{};
  std::string file_name;  // of the PDF within its folder
  std::string remote_id;  // AbaNinja's id of the document
  std::string number;
  std::optional<std::string> receiver;
  // 64-bit on purpose: a 32-bit float turns 19.99 into 19.989999771118164.
  std::optional<double> amount;
  std::optional<std::string> currency;

  bool operator==(const Document&) const = default;
};

// The settings of one job.
struct DownloadConfig {
  Language language = Language::German;  // of the labels written to Swidoc
  std::string tenant_id;
  std::string tenant_name;
  Date range_from{};        // inclusive
  Date range_to{};          // inclusive
  std::string destination;  // target folder
  SwidocMode swidoc = SwidocMode::Off;

  bool operator==(const DownloadConfig&) const = default;
};

// The counters of a job.
struct DownloadCounts {
  std::uint64_t total = 0;
  std::uint64_t pending = 0;
  std::uint64_t running = 0;
  std::uint64_t failed = 0;
  std::uint64_t done = 0;
  std::uint64_t warnings = 0;
  std::uint64_t errors = 0;

  bool operator==(const DownloadCounts&) const = default;
};

// "de", "fr", "it" or "en".
std::string_view language_code(Language language);

// The language of a locale such as de-CH, DE_ch or De: its first two
// characters, lower-cased, must be one of the four codes.
std::optional<Language> language_from_locale(std::string_view locale);

// "receipts", "invoices", "credit-notes", "supplier-credit-notes" or "journal".
std::string_view kind_label_key(DocumentKind kind);

}  // namespace quillbay::domain
