#include "domain/json_codec.h"

#include <gtest/gtest.h>

#include <functional>

#include "domain/decode_error.h"

namespace quillbay::domain {
namespace {

using namespace std::chrono;
using nlohmann::json;
using testing::decode_error;

// Describes the same record as `document()`; a change to one has to be made in the other, or the
// reading tests fail.
json document_json() {
  return json{{"uuid", "6f9619ff-8b86-4d11-b42d-00c04fc964ff"},
              {"kind", 2},
              {"date", "2024-03-31"},
              {"fileName", "2024-03-31 Invoice 2024_001"},
              {"remoteId", "a1b2"},
              {"number", "2024/001"},
              {"receiver", "Muster AG"},
              {"amount", 19.99},
              {"currency", "CHF"}};
}

Document document() {
  return Document{.uuid = "6f9619ff-8b86-4d11-b42d-00c04fc964ff",
                  .kind = DocumentKind::Invoice,
                  .date = year(2024) / March / 31,
                  .file_name = "2024-03-31 Invoice 2024_001",
                  .remote_id = "a1b2",
                  .number = "2024/001",
                  .receiver = "Muster AG",
                  .amount = 19.99,
                  .currency = "CHF"};
}

json config_json() {
  return json{{"language", 1},
              {"tenantId", "t-1"},
              {"tenantName", "Muster AG"},
              {"rangeFrom", "2024-01-01"},
              {"rangeTo", "2024-12-31"},
              {"destination", "/data/out"},
              {"swidoc", 10}};
}

DownloadConfig config() {
  return DownloadConfig{.language = Language::German,
                        .tenant_id = "t-1",
                        .tenant_name = "Muster AG",
                        .range_from = year(2024) / January / 1,
                        .range_to = year(2024) / December / 31,
                        .destination = "/data/out",
                        .swidoc = SwidocMode::_10};
}

// One row of a failure table: `apply` edits a valid JSON record in place, and `error` is the exact
// message expected from reading the result.
struct Change {
  const char* what;
  std::function<void(json&)> apply;
  std::string error;  // "<no error>" when the changed value still reads
};

// Adds the key or replaces its value; `value` must be an object, since a text key on an array
// throws.
void set(json& value, const char* key, json field) { value[key] = std::move(field); }

TEST(StrictJson, RefusesAKeyGivenTwiceAtAnyDepth) {
  struct Case {
    const char* text;
    std::string error;
  };
  // The message names only the repeated key, not the path to it: the third case reports `z`
  // although it sits four containers deep. Keys are tracked per object, which is why the last case
  // may use `x` in four objects and again at the top.
  const Case cases[] = {
      {R"({"a": 1, "a": 2})", "duplicate field `a`"},
      {R"({"config": {"tenantId": "t", "swidoc": 0, "tenantId": "u"}})",
       "duplicate field `tenantId`"},
      {R"([1, {"list": [{"x": 1, "y": {"z": 1, "z": 1}}]}])", "duplicate field `z`"},
      // The same key in different objects, or again after its object closed, is fine.
      {R"({"a": {"x": 1}, "b": {"x": 2}, "c": [{"x": 1}, {"x": 1}], "x": 0})", "<no error>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decode_error([&] { parse_json_strict(c.text); }), c.error);
  }
  const json parsed = parse_json_strict(R"({"a": {"x": 1}, "b": [true, null]})");
  // The inner parentheses keep the commas of the braces from being read as macro arguments. In
  // this notation a list of pairs that start with text becomes an object, while `{true, nullptr}`
  // becomes an array.
  EXPECT_EQ(parsed, (json{{"a", {{"x", 1}}}, {"b", {true, nullptr}}}));
}

TEST(StrictJson, RefusesNulBytesAndNestingDeeperThanAsked) {
  using namespace std::string_literals;
  const auto arrays = [](std::size_t levels) {
    return std::string(levels, '[') + std::string(levels, ']');
  };
  struct Case {
    std::string text;
    std::optional<int> max_depth;
    std::string error;
  };
  const Case cases[] = {
      // The plain parser stops at a NUL byte and would return the first object.
      {"{\"cmd\": \"a\"}\0{\"cmd\": \"b\"}"s, {}, "syntax error: a NUL byte in the text"},
      {"[1]\0"s, {}, "syntax error: a NUL byte in the text"},
      {R"(["\u0000"])", {}, "<no error>"},
      {arrays(3), 3, "<no error>"},
      {arrays(4), 3, "nested deeper than 3 levels"},
      {R"({"a": {"b": [{}]}})", 4, "<no error>"},
      {R"({"a": {"b": [{}]}})", 3, "nested deeper than 3 levels"},
      {R"({"a": [], "b": {}, "c": [1, {"d": 2}]})", 3, "<no error>"},
      {arrays(100000), 32, "nested deeper than 32 levels"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 40));
    EXPECT_EQ(decode_error([&] { parse_json_strict(c.text, c.max_depth); }), c.error);
  }
}

TEST(StrictJson, ReportsSyntaxErrorsWithoutQuotingTheInput) {
  // The text value is never closed, so the parser fails while it holds the input that must not
  // show up in the message. The position is still expected there.
  const std::string error = decode_error([] { parse_json_strict(R"({"key": "hunter2-secret)"); });
  EXPECT_NE(error, "<no error>");
  EXPECT_NE(error.find("parse error at line 1"), std::string::npos) << error;
  EXPECT_EQ(error.find("hunter2"), std::string::npos) << error;
}

TEST(JsonScalar, TellsAWrongTypeFromANumberOutOfRange) {
  struct Case {
    json value;
    ScalarFault as_u8, as_u32, as_text, as_bool;
  };
  using F = ScalarFault;
  const Case cases[] = {
      {json(255), F::kNone, F::kNone, F::kType, F::kType},
      {json(256), F::kRange, F::kNone, F::kType, F::kType},
      {json(-1), F::kRange, F::kRange, F::kType, F::kType},
      {json(std::int64_t{7}), F::kNone, F::kNone, F::kType, F::kType},
      {json(std::uint64_t{1} << 32), F::kRange, F::kRange, F::kType, F::kType},
      {json(1.0), F::kType, F::kType, F::kType, F::kType},
      {json("7"), F::kType, F::kType, F::kNone, F::kType},
      {json(true), F::kType, F::kType, F::kType, F::kNone},
      {json(nullptr), F::kType, F::kType, F::kType, F::kType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value.dump());
    EXPECT_EQ(scalar_fault<std::uint8_t>(c.value), c.as_u8);
    EXPECT_EQ(scalar_fault<std::uint32_t>(c.value), c.as_u32);
    EXPECT_EQ(scalar_fault<std::string>(c.value), c.as_text);
    EXPECT_EQ(scalar_fault<bool>(c.value), c.as_bool);
  }
}

TEST(JsonScalar, ReadsTheValueOrRefusesWithTheExpectedName) {
  EXPECT_EQ(read_scalar<std::uint32_t>(json(42), "u32"), 42u);
  EXPECT_EQ(decode_error([] { read_scalar<std::uint32_t>(json(-3), "u32"); }),
            "invalid value: integer `-3`, expected u32");
  EXPECT_EQ(decode_error([] { read_scalar<bool>(json("yes"), "a boolean"); }),
            "invalid type: string, expected a boolean");
  const auto worded = [](ScalarFault fault) -> void {
    throw DecodeError(fault == ScalarFault::kRange ? "range" : "type");
  };
  EXPECT_EQ(decode_error([&] { read_scalar_with<std::uint8_t>(json(300), worded); }), "range");
}

TEST(DocumentJson, ReadsTheObjectForm) {
  EXPECT_EQ(document_from_json(document_json()), document());

  // The page sends extra keys with a document; they are ignored.
  json with_extras = document_json();
  with_extras.update(
      json{{"downloadId", 3}, {"state", 2}, {"startedAt", nullptr}, {"messages", json::array()}});
  EXPECT_EQ(with_extras.get<Document>(), document());
}

TEST(DocumentJson, OptionalFieldsMissingOrNullAreAbsent) {
  json missing = document_json();
  missing.erase("receiver");
  missing.erase("amount");
  missing.erase("currency");
  json null = document_json();
  null["receiver"] = nullptr;
  null["amount"] = nullptr;
  null["currency"] = nullptr;
  // An erased key and an explicit null must read alike, so both records go through the same
  // checks.
  for (const json& value : {missing, null}) {
    const Document read = document_from_json(value);
    EXPECT_EQ(read.receiver, std::nullopt);
    EXPECT_EQ(read.amount, std::nullopt);
    EXPECT_EQ(read.currency, std::nullopt);
  }
}

TEST(DocumentJson, KeepsTheAmountToTheCent) {
  json integer = document_json();
  integer["amount"] = 12;
  // A whole number is accepted for the amount and becomes a double.
  EXPECT_EQ(document_from_json(integer).amount, 12.0);
  // Parsed from text, as the page sends it, and written back unchanged.
  const Document read = document_from_json(parse_json_strict(R"(["u", 1, "2024-01-01", "f", "r",
      "n", null, 19.99, null])"));
  EXPECT_EQ(read.amount, 19.99);
  // The library writes a double in a short form that reads back to the same value, so 19.99 does
  // not turn into a long row of digits.
  EXPECT_EQ(nlohmann::ordered_json(read)["amount"].dump(), "19.99");
}

TEST(DocumentJson, RefusesFieldsThatDoNotRead) {
  const Change changes[] = {
      {"uuid missing", [](json& v) { v.erase("uuid"); }, "missing field `uuid`"},
      {"key in other case",
       [](json& v) {
         v["filename"] = v["fileName"];
         v.erase("fileName");
       },
       "missing field `fileName`"},
      {"kind 6", [](json& v) { set(v, "kind", 6); },
       "invalid value: 6, expected one of: 1, 2, 3, 4, 5"},
      {"kind 0", [](json& v) { set(v, "kind", 0); },
       "invalid value: 0, expected one of: 1, 2, 3, 4, 5"},
      {"kind negative", [](json& v) { set(v, "kind", -1); },
       "invalid value: integer `-1`, expected u8"},
      {"kind 256", [](json& v) { set(v, "kind", 256); },
       "invalid value: integer `256`, expected u8"},
      {"kind fraction", [](json& v) { set(v, "kind", 1.5); },
       "invalid type: floating point `1.5`, expected u8"},
      {"kind text", [](json& v) { set(v, "kind", "2"); }, "invalid type: string, expected u8"},
      {"kind 5", [](json& v) { set(v, "kind", 5); }, "<no error>"},
      {"amount text", [](json& v) { set(v, "amount", "12"); },
       "invalid type: string, expected a number"},
      {"number not text", [](json& v) { set(v, "number", 5); },
       "invalid type: integer `5`, expected a string"},
      {"uuid null", [](json& v) { set(v, "uuid", nullptr); },
       "invalid type: null, expected a string"},
      {"receiver not text", [](json& v) { set(v, "receiver", true); },
       "invalid type: boolean `true`, expected a string"},
      {"date impossible", [](json& v) { set(v, "date", "2024-02-30"); }, "input is out of range"},
      {"date with time", [](json& v) { set(v, "date", "2024-03-31T10:00:00"); }, "trailing input"},
      {"date not text", [](json& v) { set(v, "date", 20240331); },
       "invalid type: integer `20240331`, expected a date text"},
      // A field that does not read is reported before a missing one.
      {"bad kind and no uuid",
       [](json& v) {
         v.erase("uuid");
         set(v, "kind", 9);
       },
       "invalid value: 9, expected one of: 1, 2, 3, 4, 5"},
      {"not a record", [](json& v) { v = "text"; },
       "invalid type: string, expected struct Document"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    json value = document_json();
    change.apply(value);
    EXPECT_EQ(decode_error([&] { document_from_json(value); }), change.error);
  }
}

TEST(DocumentJson, ReadsTheArrayFormOfNineValues) {
  json values = json::array();
  for (const char* key : {"uuid", "kind", "date", "fileName", "remoteId", "number", "receiver",
                          "amount", "currency"}) {
    // The position alone tells the fields apart in this form, so the keys above have to stay in
    // the record's field order.
    values.push_back(document_json()[key]);
  }
  EXPECT_EQ(document_from_json(values), document());

  struct Case {
    std::size_t size;
    std::string error;
  };
  // Too few and too many values have different messages. At 8 only the currency is gone, and that
  // is still an error: the array form needs a null in the place of an absent optional, whereas the
  // object form may leave the key out.
  const Case cases[] = {
      {0, "invalid length 0, expected struct Document with 9 elements"},
      {6, "invalid length 6, expected struct Document with 9 elements"},
      {8, "invalid length 8, expected struct Document with 9 elements"},
      {10, "invalid length 10, expected fewer elements in array"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    // Cut from the end or padded with nulls until it has the size of the case.
    json resized = values;
    while (resized.size() > c.size) resized.erase(resized.size() - 1);
    while (resized.size() < c.size) resized.push_back(nullptr);
    EXPECT_EQ(decode_error([&] { document_from_json(resized); }), c.error);
  }
}

TEST(DownloadConfigJson, ReadsTheObjectAndTheArrayForm) {
  EXPECT_EQ(download_config_from_json(config_json()), config());
  const json array =
      parse_json_strict(R"([1, "t-1", "Muster AG", "2024-01-01", "2024-12-31", "/data/out", 10])");
  EXPECT_EQ(download_config_from_json(array), config());

  json short_array = array;
  short_array.erase(6);
  EXPECT_EQ(decode_error([&] { download_config_from_json(short_array); }),
            "invalid length 6, expected struct DownloadConfig with 7 elements");
  json long_array = array;
  long_array.push_back(0);
  EXPECT_EQ(decode_error([&] { download_config_from_json(long_array); }),
            "invalid length 8, expected fewer elements in array");
}

TEST(DownloadConfigJson, RefusesFieldsThatDoNotRead) {
  const Change changes[] = {
      {"swidoc 255", [](json& v) { set(v, "swidoc", 255); }, "<no error>"},
      {"swidoc 7", [](json& v) { set(v, "swidoc", 7); },
       "invalid value: 7, expected one of: 0, 5, 10, 20, 255"},
      {"swidoc 256", [](json& v) { set(v, "swidoc", 256); },
       "invalid value: integer `256`, expected u8"},
      {"language 0", [](json& v) { set(v, "language", 0); },
       "invalid value: 0, expected one of: 1, 2, 3, 4"},
      {"language 5", [](json& v) { set(v, "language", 5); },
       "invalid value: 5, expected one of: 1, 2, 3, 4"},
      {"language null", [](json& v) { set(v, "language", nullptr); },
       "invalid type: null, expected u8"},
      {"language missing", [](json& v) { v.erase("language"); }, "missing field `language`"},
      {"destination missing", [](json& v) { v.erase("destination"); },
       "missing field `destination`"},
      {"tenantId not text", [](json& v) { set(v, "tenantId", 12); },
       "invalid type: integer `12`, expected a string"},
      {"rangeFrom leap day", [](json& v) { set(v, "rangeFrom", "2024-02-29"); }, "<no error>"},
      {"rangeFrom impossible", [](json& v) { set(v, "rangeFrom", "2024-02-30"); },
       "input is out of range"},
      {"rangeTo short", [](json& v) { set(v, "rangeTo", "2024-12"); }, "premature end of input"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    json value = config_json();
    change.apply(value);
    EXPECT_EQ(decode_error([&] { download_config_from_json(value); }), change.error);
  }
  json unlimited = config_json();
  unlimited["swidoc"] = 255;
  EXPECT_EQ(download_config_from_json(unlimited).swidoc, SwidocMode::Unlimited);
}

TEST(DomainJson, WritesNumbersForEnumerationsAndTextForDates) {
  Document without_optionals = document();
  without_optionals.receiver.reset();
  without_optionals.amount.reset();
  without_optionals.currency.reset();
  EXPECT_EQ(nlohmann::ordered_json(without_optionals).dump(),
            R"({"uuid":"6f9619ff-8b86-4d11-b42d-00c04fc964ff","kind":2,"date":"2024-03-31",)"
            R"("fileName":"2024-03-31 Invoice 2024_001","remoteId":"a1b2","number":"2024/001",)"
            R"("receiver":null,"amount":null,"currency":null})");
  EXPECT_EQ(nlohmann::ordered_json(config()).dump(),
            R"({"language":1,"tenantId":"t-1","tenantName":"Muster AG","rangeFrom":"2024-01-01",)"
            R"("rangeTo":"2024-12-31","destination":"/data/out","swidoc":10})");
  const DownloadCounts counts{.total = 7,
                              .pending = 1,
                              .running = 2,
                              .failed = 3,
                              .done = 1,
                              .warnings = 4,
                              .errors = 18446744073709551615u};
  EXPECT_EQ(nlohmann::ordered_json(counts).dump(),
            R"({"total":7,"pending":1,"running":2,"failed":3,"done":1,"warnings":4,)"
            R"("errors":18446744073709551615})");
}

TEST(DomainJson, RecordsReadBackWhatTheyWrite) {
  Document bare = document();
  bare.kind = DocumentKind::Journal;
  bare.receiver.reset();
  bare.amount.reset();
  bare.currency.reset();
  // `bare` covers the way from an absent optional to null and back to absent, `document()` the one
  // with all values present. Both pass through text and the strict parser, as real input would.
  for (const Document& written : {document(), bare}) {
    const std::string text = nlohmann::ordered_json(written).dump();
    EXPECT_EQ(document_from_json(parse_json_strict(text)), written);
  }
  EXPECT_EQ(download_config_from_json(parse_json_strict(nlohmann::ordered_json(config()).dump())),
            config());
}

}  // namespace
}  // namespace quillbay::domain
