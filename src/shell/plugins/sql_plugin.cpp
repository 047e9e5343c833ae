#include "shell/plugins/sql_plugin.h"

#include <algorithm>
#include <chrono>
#include <iterator>

#include "domain/app_error.h"

namespace quillbay::shell {
namespace {

constexpr std::string_view scheme = "sqlite:";

// The page reads the history and deletes jobs from it; nothing else.
constexpr std::string_view history_tables[] = {"downloads", "documents", "messages"};
// Well above the largest read the page makes: the documents of a job of
// 100,000 documents come to about 45 MiB.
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

Outgoing to_json_value(sqlite::Value value) {
  return std::visit(
      [](auto& v) -> Outgoing {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>)
          return nullptr;
        else
          return std::move(v);
      },
      value);
}

void SqlPlugin::setup(App& app) {
  const std::string file(std::string_view(connection_).substr(scheme.size()));
  // Tenant names, receivers and amounts: for this user's eyes only.
  make_private_folder(app.paths().config_dir);
  make_private_file(app.paths().config_dir / file, "the database file " + file);
  database_ = std::make_shared<sqlite::Database>(
      sqlite::open_and_migrate(app.paths().config_dir / file, migrations_));
}

void SqlPlugin::shutdown(App&) { database_.reset(); }

std::shared_ptr<sqlite::Database> SqlPlugin::database(std::string_view connection) const {
  return connection == connection_ ? database_ : nullptr;
}

std::shared_ptr<sqlite::Database> database_pool(App& app, std::string_view connection) {
  const SqlPlugin* plugin = app.find_plugin<SqlPlugin>();
  return plugin ? plugin->database(connection) : nullptr;
}

std::optional<Outgoing> SqlPlugin::call(App&, const std::string& command, const Args& args) {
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
    // Row by row, each one freed once it is converted: a large history is
    // never held twice.
    auto rows = database->select(query, values, page_guard());
    Outgoing answer = Outgoing::array();
    answer.get_ref<Outgoing::array_t&>().reserve(rows.size());
    for (auto& row : rows) {
      const auto& columns = row.columns();
      std::vector<sqlite::Value> row_values = row.release();
      Outgoing object = Outgoing::object();
      for (std::size_t i = 0; i < columns.size(); ++i) {
        object[columns[i]] = to_json_value(std::move(row_values[i]));
      }
      answer.push_back(std::move(object));
    }
    return answer;
  } catch (const sqlite::Error& error) {
    throw Refusal(std::string("error returned from database: ") + error.what());
  }
}

}  // namespace quillbay::shell
