#include "shell/plugins/sql_plugin.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <iterator>
#include <span>

#include "domain/app_error.h"

namespace quillbay::shell {
namespace {

constexpr std::string_view scheme = "sqlite:";

// The page reads the history and deletes jobs from it; nothing else.
constexpr std::string_view history_tables[] = {"downloads", "documents", "messages"};
// The answer's text as it is written. Well above the largest read the page
// makes: the documents of a job of 100,000 documents come to about 22 MB.
constexpr std::size_t page_result_cap = std::size_t{256} << 20;
constexpr std::chrono::seconds page_deadline{5};

bool is_history_table(std::string_view name) {
  return std::find(std::begin(history_tables), std::end(history_tables), name) !=
         std::end(history_tables);
}

// Functions that reach past the stored values: loading code, and a tokenizer
// pointer of the full-text module. SQLite names them in lower case.
bool is_hazardous_function(std::string_view name) {
  return name == "load_extension" || name == "fts3_tokenizer";
}

bool page_may(const sqlite::Action& action) {
  using Kind = sqlite::Action::Kind;
  switch (action.kind) {
    case Kind::Read:
      return true;
    case Kind::Function:
      return !is_hazardous_function(action.name);
    case Kind::Delete:
      return action.database == "main" && is_history_table(action.name);
    default:
      return false;
  }
}

const sqlite::Guard& page_guard() {
  static const sqlite::Guard guard{page_may, page_deadline, page_result_cap};
  return guard;
}

std::vector<sqlite::Value> bound_values(const Args& args) {
  // Missing values mean no bindings; otherwise their order in the array is the order of binding.
  const auto values = args.optional<nlohmann::json>("values", [](const nlohmann::json& v) {
    if (!v.is_array()) throw std::runtime_error("invalid type: expected a sequence");
    return v;
  });
  std::vector<sqlite::Value> bound;
  if (values) {
    for (const auto& value : *values) bound.push_back(to_sql_value(value));
  }
  return bound;
}

// Well-formed UTF-8 (no overlong form, no surrogate, nothing past U+10FFFF)
// without a byte that JSON escapes: a control character, '"' or '\\'.
bool is_plain_utf8(std::string_view text) {
  const auto* byte = reinterpret_cast<const unsigned char*>(text.data());
  const auto* end = byte + text.size();
  const auto continues = [&](std::size_t count, unsigned char low, unsigned char high) {
    if (static_cast<std::size_t>(end - byte) <= count) return false;
    if (byte[1] < low || byte[1] > high) return false;
    for (std::size_t i = 2; i <= count; ++i) {
      if (byte[i] < 0x80 || byte[i] > 0xbf) return false;
    }
    byte += count + 1;
    return true;
  };
  while (byte < end) {
    const unsigned char lead = *byte;
    bool ok;
    if (lead < 0x80) {
      ok = lead >= 0x20 && lead != '"' && lead != '\\';
      ++byte;
    } else if (lead >= 0xc2 && lead <= 0xdf) {
      ok = continues(1, 0x80, 0xbf);
    } else if (lead == 0xe0) {
      ok = continues(2, 0xa0, 0xbf);
    } else if (lead == 0xed) {
      ok = continues(2, 0x80, 0x9f);
    } else if (lead >= 0xe1 && lead <= 0xef) {
      ok = continues(2, 0x80, 0xbf);
    } else if (lead == 0xf0) {
      ok = continues(3, 0x90, 0xbf);
    } else if (lead >= 0xf1 && lead <= 0xf3) {
      ok = continues(3, 0x80, 0xbf);
    } else if (lead == 0xf4) {
      ok = continues(3, 0x80, 0x8f);
    } else {
      ok = false;
    }
    if (!ok) return false;
  }
  return true;
}

// A result as the page receives it: the column names once, in the
// statement's order, then each row as the list of its values in that order,
// {"columns":[...],"rows":[[...],...]}. The page makes its records keyed by
// column name from them, so a name given twice keeps its first place and
// takes the later value; a name is not written again for every row of a
// large read. The text is written straight from the rows as they are
// stepped: no row and no JSON value of it is held. Values read as a JSON
// value of them dumps: the same numbers, blobs as lists of bytes, and the
// same escapes and replaced UTF-8 faults.
class RowsText {
 public:
  explicit RowsText(std::size_t cap) : cap_(cap) {}

  void add(const sqlite::RowView& row) {
    if (rows_ == 0) columns(row);
    reserve(2);
    put(rows_ == 0 ? "[" : ",[");
    for (int i = 0; i < row.size(); ++i) {
      if (i > 0) {
        reserve(1);
        put(",");
      }
      value(row, i);
    }
    reserve(1);
    put("]");
    ++rows_;
  }

  // The text in one piece, each chunk freed once it is copied, with room for
  // the envelope that the hosts put around it in place.
  JsonText finish() && {
    if (rows_ == 0) {
      reserve(empty.size());
      put(empty);
    }
    constexpr std::size_t envelope_room = 16;
    std::string text;
    text.reserve(size_ + closing.size() + envelope_room);
    for (std::string& chunk : chunks_) {
      text += chunk;
      chunk = std::string();
    }
    text += closing;  // room kept for it by reserve
    return {std::move(text)};
  }

 private:
  static constexpr std::string_view empty = R"({"columns":[],"rows":[)";
  static constexpr std::string_view closing = "]}";

  void columns(const sqlite::RowView& row) {
    std::string names = R"({"columns":[)";
    for (int i = 0; i < row.size(); ++i) {
      if (i > 0) names += ',';
      names += dumped(std::string(row.name(i)));
    }
    names += R"(],"rows":[)";
    reserve(names.size());
    put(names);
  }

  void value(const sqlite::RowView& row, int column) {
    using Type = sqlite::RowView::Type;
    switch (row.type(column)) {
      case Type::Null:
        reserve(4);
        return put("null");
      case Type::Integer:
        return number(row.integer(column));
      case Type::Real:
        return written(dumped(row.real(column)));
      case Type::Text:
        return text(row.text(column));
      case Type::Binary:
        return blob(row.blob(column));
    }
  }

  // A list of the bytes' numbers, written through a small buffer.
  void blob(std::span<const std::uint8_t> bytes) {
    check(2 * bytes.size() + 1);  // a digit and a comma a byte at the least
    char buffer[4096];
    std::size_t used = 0;
    buffer[used++] = '[';
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      if (used > sizeof buffer - 5) {
        written(std::string_view(buffer, used));
        used = 0;
      }
      if (i > 0) buffer[used++] = ',';
      used = static_cast<std::size_t>(
          std::to_chars(buffer + used, buffer + sizeof buffer, bytes[i]).ptr - buffer);
    }
    buffer[used++] = ']';
    written(std::string_view(buffer, used));
  }

  // Most stored text is UTF-8 that needs no escape and is written as it is;
  // anything else is written by the JSON library itself, so that it reads
  // exactly as before.
  void text(std::string_view value) {
    check(value.size() + 2);
    if (!is_plain_utf8(value)) return written(dumped(std::string(value)));
    reserve(value.size() + 2);
    put("\"");
    put(value);
    put("\"");
  }

  template <class Number>
  void number(Number value) {
    char digits[24];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
    written(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  }

  template <class T>
  std::string dumped(T value) {
    scratch_ = std::move(value);
    return scratch_.dump(-1, ' ', false, Outgoing::error_handler_t::replace);
  }

  void written(std::string_view piece) {
    reserve(piece.size());
    put(piece);
  }

  // Refuses the result as soon as `size` more bytes are sure to come and
  // would outgrow the cap, the closing brackets counted: a large value is not
  // written to be thrown away.
  void check(std::size_t size) const {
    if (size + closing.size() > cap_ - size_) throw sqlite::result_too_large();
  }

  // Makes room for the next `size` bytes, which `put` then writes without a
  // check of its own. The text grows in chunks: a string that doubles would
  // hold up to twice the text, and three times while it moves.
  void reserve(std::size_t size) {
    constexpr std::size_t chunk_size = std::size_t{1} << 20;
    check(size);
    if (chunks_.empty() || chunks_.back().capacity() - chunks_.back().size() < size) {
      chunks_.emplace_back().reserve(std::max(chunk_size, size));
    }
  }

  void put(std::string_view piece) {
    chunks_.back().append(piece);
    size_ += piece.size();
  }

  std::size_t cap_;
  std::vector<std::string> chunks_;
  std::size_t size_ = 0;
  std::size_t rows_ = 0;
  Outgoing scratch_;
};

}  // namespace

sqlite::Value to_sql_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return nullptr;
    case nlohmann::json::value_t::boolean:
      return std::int64_t{value.get<bool>() ? 1 : 0};
    case nlohmann::json::value_t::number_integer:
      return value.get<std::int64_t>();
    case nlohmann::json::value_t::number_unsigned:
      if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
      }
      return value.get<double>();
    case nlohmann::json::value_t::number_float:
      return value.get<double>();
    case nlohmann::json::value_t::string:
      return value.get<std::string>();
    default:
      return value.dump();
  }
}

void SqlPlugin::setup(App& app) {
  const std::string file(std::string_view(connection_).substr(scheme.size()));
  // Tenant names, receivers and amounts: for this user's eyes only.
  make_private_folder(app.paths().config_dir);
  make_private_file(app.paths().config_dir / file, "the database file " + file);
  database_ = std::make_shared<sqlite::Database>(
      sqlite::open_and_migrate(app.paths().config_dir / file, migrations_));
}

// Drops only this plugin's reference; the database lives on while another holder of the shared
// pointer keeps it.
void SqlPlugin::shutdown(App&) { database_.reset(); }

std::shared_ptr<sqlite::Database> SqlPlugin::database(std::string_view connection) const {
  return connection == connection_ ? database_ : nullptr;
}

std::shared_ptr<sqlite::Database> database_pool(App& app, std::string_view connection) {
  const SqlPlugin* plugin = app.find_plugin<SqlPlugin>();
  return plugin ? plugin->database(connection) : nullptr;
}

std::optional<Answer> SqlPlugin::call(App&, const std::string& command, const Args& args) {
  if (command != "select" && command != "execute") return std::nullopt;
  const std::string db = args.text("db");
  const auto database = this->database(db);
  if (!database) throw Refusal("database " + db + " not loaded");
  const std::string query = args.text("query");
  const auto values = bound_values(args);
  try {
    if (command == "execute") {
      const auto result = database->execute(query, values, page_guard());
      return Outgoing{{"rowsAffected", result.rows_affected},
                      {"lastInsertId", result.last_insert_id}};
    }
    RowsText text(page_guard().max_result_bytes);
    database->select_each(query, values, page_guard(),
                          [&](const sqlite::RowView& row) { text.add(row); });
    return std::move(text).finish();
  } catch (const sqlite::Error& error) {
    throw Refusal(std::string("error returned from database: ") + error.what());
  }
}

}  // namespace quillbay::shell
