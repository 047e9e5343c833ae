// The archive metadata of one document and the upload body around it.
#include "swidoc/client/metadata.h"

#include <gtest/gtest.h>

#include <locale>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fakes/fake_swidoc.h"

namespace quillbay {
namespace {

using namespace std::chrono;
using domain::Document;
using domain::DocumentKind;
using domain::DownloadConfig;
using domain::Language;
using domain::SwidocMode;
using swidoc::client::SearchAttribute;

// Ten years is the default retention, so only tests about another duration name a mode.
DownloadConfig config(Language language, SwidocMode mode = SwidocMode::_10) {
  DownloadConfig config;
  config.language = language;
  config.tenant_id = "t-1";
  config.tenant_name = "Muster AG";
  config.range_from = 2024y / January / 1;
  config.range_to = 2024y / December / 31;
  config.destination = "/tmp/export";
  config.swidoc = mode;
  return config;
}

// Receiver, amount and currency are left untouched, which is what limits a journal entry to the
// basic attributes and lines.
Document journal_entry() {
  Document document;
  document.uuid = "u-1";
  document.kind = DocumentKind::Journal;
  document.date = 2024y / March / 31;
  document.file_name = "2024-03-31_J-7.pdf";
  document.remote_id = "r-1";
  document.number = "J-7";
  return document;
}

// Starts from the journal entry and overrides what differs; the file name and ids stay the same,
// so tests must not tell the two apart by them.
Document receipt() {
  Document document = journal_entry();
  document.kind = DocumentKind::Receipt;
  document.date = 2024y / March / 5;
  document.number = "B-12";
  document.receiver = "Papeterie Meier";
  document.amount = 1234.5;
  document.currency = "CHF";
  return document;
}

// The date labels turn German while "Account" stays as it is. The year tag comes from the
// document's date, and 2024-03-31 is written day first as 31.03.2024.
TEST(SwidocMetadata, GermanJournalEntryHasThreeAttributesAndTwoLines) {
  const auto german = config(Language::German);
  const Document document = journal_entry();
  EXPECT_EQ(swidoc::client::swidoc_tags(german, document),
            (std::vector<std::string>{"AbaNinja", "Muster AG", "2024", "Journal"}));
  EXPECT_EQ(swidoc::client::swidoc_search_attributes(german, document),
            (std::vector<SearchAttribute>{
                {"Account", "Muster AG"}, {"Datum", "31.03.2024"}, {"Nummer", "J-7"}}));
  EXPECT_EQ(swidoc::client::swidoc_description(german, document),
            "Muster AG - J-7 (Journal)\nDatum: 31.03.2024");
}

// Receiver and amount each add one attribute and one line to the basic three and two, giving five
// and four. The kind's label also follows the language, in the tag and in the first line alike.
TEST(SwidocMetadata, EnglishReceiptHasFiveAttributesAndFourLines) {
  const auto english = config(Language::English);
  const Document document = receipt();
  EXPECT_EQ(swidoc::client::swidoc_tags(english, document),
            (std::vector<std::string>{"AbaNinja", "Muster AG", "2024", "Supplier receipts"}));
  EXPECT_EQ(swidoc::client::swidoc_search_attributes(english, document),
            (std::vector<SearchAttribute>{{"Account", "Muster AG"},
                                          {"Date", "05.03.2024"},
                                          {"Number", "B-12"},
                                          {"Recipient", "Papeterie Meier"},
                                          {"Amount", "1234.50 CHF"}}));
  EXPECT_EQ(swidoc::client::swidoc_description(english, document),
            "Muster AG - B-12 (Supplier receipts)\nDate: 05.03.2024\n"
            "Recipient: Papeterie Meier\nAmount: 1234.50 CHF");
}

// The text has two decimals and a plain minus sign: 1234567.891 becomes 1234567.89. Zero is a real
// amount and still yields text; only a missing half of the pair yields none.
TEST(SwidocMetadata, AmountTextNeedsBothAmountAndCurrency) {
  struct Case {
    std::optional<double> amount;
    std::optional<std::string> currency;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {1234.5, "CHF", "1234.50 CHF"},
      {-12.3, "EUR", "-12.30 EUR"},
      {1234567.891, "CHF", "1234567.89 CHF"},  // no grouping
      {0.0, "CHF", "0.00 CHF"},
      {19.99, "CHF", "19.99 CHF"},
      {12.0, std::nullopt, std::nullopt},
      {std::nullopt, "CHF", std::nullopt},
  };
  for (const Case& c : cases) {
    Document document = journal_entry();
    document.amount = c.amount;
    document.currency = c.currency;
    EXPECT_EQ(swidoc::client::format_amount(document), c.expected) << c.expected.value_or("none");
  }
  // An amount without a currency adds neither a line nor an attribute.
  Document no_currency = receipt();
  // The receipt has five attributes with its currency, so losing the amount leaves four.
  no_currency.currency.reset();
  EXPECT_EQ(swidoc::client::swidoc_search_attributes(config(Language::English), no_currency).size(),
            4u);
  EXPECT_EQ(
      swidoc::client::swidoc_description(config(Language::English), no_currency).find("Amount"),
      std::string::npos);
}

// A locale with a decimal comma and grouping changes none of the numbers.
TEST(SwidocMetadata, NumbersIgnoreTheLocale) {
  // With this facet a locale-aware stream would write 1234.5 as 1'234,50 and the duration as
  // 316'224'000'000, so either slip would show in the results.
  struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '\''; }
    std::string do_grouping() const override { return "\3"; }
  };
  // The new locale takes ownership of the facet. The global locale is shared by the whole process,
  // so the old one is kept to be put back.
  const std::locale previous =
      std::locale::global(std::locale(std::locale::classic(), new CommaDecimals));
  Document document = receipt();
  // A year below 1000 also shows the padding to four digits: 987 must come out as 0987 in the tag
  // and in the date.
  document.date = 987y / July / 4;
  const auto english = config(Language::English);
  const auto tags = swidoc::client::swidoc_tags(english, document);
  const auto amount = swidoc::client::format_amount(document);
  const auto description = swidoc::client::swidoc_description(english, document);
  const auto metadata =
      swidoc::client::upload_metadata(english, document, "Muster AG/0987/Suppliers");
  // Restored before the checks, so that neither failure messages nor later tests run under the
  // comma locale.
  std::locale::global(previous);

  EXPECT_EQ(tags[2], "0987");
  EXPECT_EQ(amount, "1234.50 CHF");
  EXPECT_NE(description.find("Date: 04.07.0987\n"), std::string::npos) << description;
  EXPECT_EQ(metadata["archiveDuration"].dump(), "316224000000");
}

// A year is 366 × 86,400,000 = 31,622,400,000 ms, so five years give 158,112,000,000. These values
// do not fit in 32 bits. Unlimited has no number at all, which the upload body writes as null.
TEST(SwidocMetadata, ArchiveDurationCountsYearsOf366Days) {
  EXPECT_EQ(swidoc::client::archive_duration_ms(SwidocMode::_5), 158112000000u);
  EXPECT_EQ(swidoc::client::archive_duration_ms(SwidocMode::_10), 316224000000u);
  EXPECT_EQ(swidoc::client::archive_duration_ms(SwidocMode::_20), 632448000000u);
  EXPECT_EQ(swidoc::client::archive_duration_ms(SwidocMode::Unlimited), std::nullopt);
  // Off archives nothing: it never turns into "no limit".
  EXPECT_THROW(swidoc::client::archive_duration_ms(SwidocMode::Off), std::invalid_argument);
}

TEST(SwidocUploadBody, IsCompactWithKeysInOrderAndTheFileInBase64) {
  const auto unlimited = config(Language::German, SwidocMode::Unlimited);
  const auto metadata =
      swidoc::client::upload_metadata(unlimited, journal_entry(), "Muster AG/2024/Journal");
  // The explicit length is needed because of the zero byte: built from the literal alone, the
  // string would end after the nine bytes before it. The bytes after it are not valid UTF-8, so
  // they can travel in JSON only as Base64.
  const std::string file("%PDF-1.7\n\x00\xff\xfe binary \n", 20);
  const std::string body = swidoc::client::upload_body(file, metadata);

  // The ordered variant keeps keys as they were read, where the default json type would sort them
  // and hide a wrong order. Writing the parsed value again gives the same text only if the body
  // had no extra white space.
  const auto parsed = nlohmann::ordered_json::parse(body);
  EXPECT_EQ(parsed.dump(), body);
  std::vector<std::string> keys;
  for (const auto& item : parsed["metadata"].items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"fileName", "filePath", "description", "tags",
                                            "archiveDuration", "searchAttributes"}));
  EXPECT_EQ(body.rfind("{\"fileContent\":\"", 0), 0u);
  EXPECT_EQ(fakes::decode_base64_strict(parsed["fileContent"]), file);
  EXPECT_EQ(parsed["metadata"]["fileName"], "2024-03-31_J-7.pdf");
  // The folder was passed in without its first part; upload_metadata puts "AbaNinja/" in front.
  EXPECT_EQ(parsed["metadata"]["filePath"], "AbaNinja/Muster AG/2024/Journal");
  // The key has to be present with null, not left out, when there is no limit.
  EXPECT_NE(body.find("\"archiveDuration\":null"), std::string::npos);
  // Index 1 is the date, after the account. Comparing the dumped text also checks that name comes
  // before value.
  EXPECT_EQ(parsed["metadata"]["searchAttributes"][1].dump(),
            R"({"name":"Datum","value":"31.03.2024"})");
}

// Lengths from zero to three bytes cover every padding. The bytes fb ff split into 62, 63 and 60,
// giving "+/8=", so the two characters that differ in the URL-safe alphabet are checked as well.
TEST(SwidocUploadBody, Base64IsStandardPaddedAndOnOneLine) {
  struct Case {
    std::string bytes, encoded;
  };
  const Case cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"\xfb\xff", "+/8="},
  };
  for (const Case& c : cases) EXPECT_EQ(swidoc::client::base64_encode(c.bytes), c.encoded);

  // Larger than one encoding piece, and far beyond 76 characters a line.
  const std::string large(5 * 1024 * 1024 + 1, '\x7f');
  // The input has 5,242,881 bytes, a multiple of three, so its encoding needs no padding. A piece
  // cut at any other length than a multiple of three would put padding in the middle and break the
  // round trip.
  const std::string encoded = swidoc::client::base64_encode(large);
  EXPECT_EQ(encoded.find('\n'), std::string::npos);
  EXPECT_EQ(fakes::decode_base64_strict(encoded), large);
}

}  // namespace
}  // namespace quillbay
