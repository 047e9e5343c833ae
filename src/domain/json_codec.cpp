#include "domain/json_codec.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

namespace quillbay::domain {
namespace {

using nlohmann::json;

std::string read_text(const json& value) { return read_scalar<std::string>(value, "a string"); }

// Integers are accepted too, so 12 reads as 12.0; a number written as text is refused.
double read_amount(const json& value) {
  if (!value.is_number()) throw_invalid_type(value, "a number");
  return value.get<double>();
}

Date read_date(const json& value) {
  return parse_date(read_scalar<std::string>(value, "a date text"));
}

std::uint8_t read_u8(const json& value) { return read_scalar<std::uint8_t>(value, "u8"); }

// Lists the numbers in the order of EnumTraits, for the error in enum_from_json.
template <class E>
std::string accepted_values() {
  std::string text;
  for (E value : EnumTraits<E>::values) {
    if (!text.empty()) text += ", ";
    text += std::to_string(to_number(value));
  }
  return text;
}

// The fields of a record, read in declaration order; a missing required field
// is reported by `require`, once every present field has been read.
class Fields : public JsonRecord {
 public:
  using JsonRecord::JsonRecord;

  // A required field: the reader's value, or nothing when missing.
  template <class Read>
  auto read(const char* key, Read read_value)
      -> std::optional<decltype(read_value(std::declval<const json&>()))> {
    const json* field = find(key);
    if (!field) return std::nullopt;
    return read_value(*field);
  }

  // An optional field: absent when missing from the object or null.
  template <class Read>
  auto read_optional(const char* key, Read read_value)
      -> std::optional<decltype(read_value(std::declval<const json&>()))> {
    const json* field = optional(key);
    if (!field) return std::nullopt;
    return read_value(*field);
  }

  // Takes the field by value so that a text can be moved out; key serves only the error message.
  template <class T>
  T require(std::optional<T> field, const char* key) const {
    if (!field) throw_missing(key);
    return std::move(*field);
  }
};

// Writes an absent field as an explicit null, so the key is always in the output.
template <class T>
nlohmann::ordered_json optional_json(const std::optional<T>& field) {
  return field ? nlohmann::ordered_json(*field) : nlohmann::ordered_json(nullptr);
}

}  // namespace

std::string describe_json_value(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return "boolean `" + value.dump() + "`";
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case json::value_t::string:
      return "string";
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    default:
      return "value";
  }
}

void throw_invalid_type(const json& value, std::string_view expected) {
  throw DecodeError("invalid type: " + describe_json_value(value) + ", expected " +
                    std::string(expected));
}

JsonRecord::JsonRecord(const json& value, std::string name, std::span<const char* const> keys)
    : value_(value), name_(std::move(name)), keys_(keys) {
  if (!value.is_object() && !value.is_array()) throw_invalid_type(value, "struct " + name_);
}

const json* JsonRecord::find(const char* key) const {
  const auto place = std::find_if(keys_.begin(), keys_.end(), [&](const char* listed) {
    return std::string_view(listed) == key;
  });
  if (place == keys_.end()) {
    throw std::logic_error("no member " + std::string(key) + " in " + name_);
  }
  if (value_.is_array()) {
    const auto index = static_cast<std::size_t>(place - keys_.begin());
    return index < value_.size() ? &value_[index] : nullptr;
  }
  const auto it = value_.find(key);
  return it == value_.end() ? nullptr : &*it;
}

const json& JsonRecord::required(const char* key) const {
  const json* member = find(key);
  if (!member) throw_missing(key);
  return *member;
}

const json* JsonRecord::optional(const char* key) const {
  const json* member = find(key);
  if (!member && value_.is_array()) throw_missing(key);
  return member && !member->is_null() ? member : nullptr;
}

void JsonRecord::throw_missing(const char* key) const {
  if (value_.is_object()) throw DecodeError("missing field `" + std::string(key) + "`");
  throw DecodeError("invalid length " + std::to_string(value_.size()) + ", expected struct " +
                    name_ + " with " + std::to_string(keys_.size()) + " elements");
}

void JsonRecord::refuse_extra_elements() const {
  if (value_.is_array() && value_.size() > keys_.size()) {
    throw DecodeError("invalid length " + std::to_string(value_.size()) +
                      ", expected fewer elements in array");
  }
}

nlohmann::json parse_json_strict(std::string_view text, std::optional<int> max_depth) {
  if (text.find('\0') != std::string_view::npos) {
    throw DecodeError("syntax error: a NUL byte in the text");
  }
  // One set of keys per object being read, innermost last.
  std::vector<std::unordered_set<std::string>> open_objects;
  const json::parser_callback_t refuse_duplicates = [&](int depth, json::parse_event_t event,
                                                        json& parsed) {
    const bool opens =
        event == json::parse_event_t::object_start || event == json::parse_event_t::array_start;
    if (opens && max_depth && depth >= *max_depth) {
      throw DecodeError("nested deeper than " + std::to_string(*max_depth) + " levels");
    }
    if (event == json::parse_event_t::object_start) {
      open_objects.emplace_back();
    } else if (event == json::parse_event_t::object_end) {
      open_objects.pop_back();
    } else if (event == json::parse_event_t::key) {
      const auto& key = parsed.get_ref<const std::string&>();
      if (!open_objects.back().insert(key).second) {
        throw DecodeError("duplicate field `" + key + "`");
      }
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), refuse_duplicates);
  } catch (const json::parse_error& error) {
    // Keep the position and the reason; drop the quote of the input.
    std::string message = error.what();
    message = message.substr(0, message.find("; last read:"));
    const auto end_of_id = message.find("] ");
    throw DecodeError(end_of_id == std::string::npos ? message : message.substr(end_of_id + 2));
  }
}

template <class E>
E enum_from_json(const json& value) {
  // Two separate checks: 300 fails in read_u8 as not fitting u8, while a number that fits but is
  // not in the enumeration fails below with the accepted list.
  const std::uint8_t number = read_u8(value);
  if (const auto known = enum_from_number<E>(number)) return *known;
  throw DecodeError("invalid value: " + std::to_string(number) +
                    ", expected one of: " + accepted_values<E>());
}

// The template's body is only in this source file, so an enumeration read from elsewhere needs its
// own line here or the program will not link.
template Language enum_from_json<Language>(const json&);
template DocumentKind enum_from_json<DocumentKind>(const json&);
template SwidocMode enum_from_json<SwidocMode>(const json&);
template ProcessState enum_from_json<ProcessState>(const json&);
template Severity enum_from_json<Severity>(const json&);

namespace {

// The JSON keys of each record, in declaration order.
constexpr std::array<const char*, 9> document_keys{
    "uuid", "kind", "date", "fileName", "remoteId", "number", "receiver", "amount", "currency"};
constexpr std::array<const char*, 7> download_config_keys{
    "language", "tenantId", "tenantName", "rangeFrom", "rangeTo", "destination", "swidoc"};

}  // namespace

Document document_from_json(const json& value) {
  Fields fields(value, "Document", document_keys);
  auto uuid = fields.read("uuid", read_text);
  auto kind = fields.read("kind", enum_from_json<DocumentKind>);
  auto date = fields.read("date", read_date);
  auto file_name = fields.read("fileName", read_text);
  auto remote_id = fields.read("remoteId", read_text);
  auto number = fields.read("number", read_text);
  auto receiver = fields.read_optional("receiver", read_text);
  auto amount = fields.read_optional("amount", read_amount);
  auto currency = fields.read_optional("currency", read_text);
  Document document{
      .uuid = fields.require(std::move(uuid), "uuid"),
      .kind = fields.require(kind, "kind"),
      .date = fields.require(date, "date"),
      .file_name = fields.require(std::move(file_name), "fileName"),
      .remote_id = fields.require(std::move(remote_id), "remoteId"),
      .number = fields.require(std::move(number), "number"),
      .receiver = std::move(receiver),
      .amount = amount,
      .currency = std::move(currency),
  };
  fields.refuse_extra_elements();
  return document;
}

DownloadConfig download_config_from_json(const json& value) {
  Fields fields(value, "DownloadConfig", download_config_keys);
  auto language = fields.read("language", enum_from_json<Language>);
  auto tenant_id = fields.read("tenantId", read_text);
  auto tenant_name = fields.read("tenantName", read_text);
  auto range_from = fields.read("rangeFrom", read_date);
  auto range_to = fields.read("rangeTo", read_date);
  auto destination = fields.read("destination", read_text);
  auto swidoc = fields.read("swidoc", enum_from_json<SwidocMode>);
  DownloadConfig config{
      .language = fields.require(language, "language"),
      .tenant_id = fields.require(std::move(tenant_id), "tenantId"),
      .tenant_name = fields.require(std::move(tenant_name), "tenantName"),
      .range_from = fields.require(range_from, "rangeFrom"),
      .range_to = fields.require(range_to, "rangeTo"),
      .destination = fields.require(std::move(destination), "destination"),
      .swidoc = fields.require(swidoc, "swidoc"),
  };
  fields.refuse_extra_elements();
  return config;
}

// The assignment happens only after a complete read, so a DecodeError leaves the target unchanged.
void from_json(const json& value, Document& document) { document = document_from_json(value); }

void from_json(const json& value, DownloadConfig& config) {
  config = download_config_from_json(value);
}

// ordered_json keeps the keys as listed, where the plain json type would sort them. The nulls for
// absent fields read back as absent in document_from_json.
void to_json(nlohmann::ordered_json& out, const Document& document) {
  out = nlohmann::ordered_json{
      {"uuid", document.uuid},
      {"kind", to_number(document.kind)},
      {"date", format_date(document.date)},
      {"fileName", document.file_name},
      {"remoteId", document.remote_id},
      {"number", document.number},
      {"receiver", optional_json(document.receiver)},
      {"amount", optional_json(document.amount)},
      {"currency", optional_json(document.currency)},
  };
}

void to_json(nlohmann::ordered_json& out, const DownloadConfig& config) {
  out = nlohmann::ordered_json{
      {"language", to_number(config.language)},  {"tenantId", config.tenant_id},
      {"tenantName", config.tenant_name},        {"rangeFrom", format_date(config.range_from)},
      {"rangeTo", format_date(config.range_to)}, {"destination", config.destination},
      {"swidoc", to_number(config.swidoc)},
  };
}

void to_json(nlohmann::ordered_json& out, const DownloadCounts& counts) {
  out = nlohmann::ordered_json{
      {"total", counts.total},   {"pending", counts.pending}, {"running", counts.running},
      {"failed", counts.failed}, {"done", counts.done},       {"warnings", counts.warnings},
      {"errors", counts.errors},
  };
}

}  // namespace quillbay::domain
