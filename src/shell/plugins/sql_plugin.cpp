/*
 * Opens the database at setup and runs the page's select and execute on it. call() looks the
 * connection up by name, converts the JSON values to bindings, and returns either the counts of a
 * change or the rows as an array of objects. to_sql_value and to_json_value are the two directions
 * of the conversion, and they are not exact inverses: true is stored as 1 and comes back as 1. The
 * database is available only between setup() and shutdown().
 */
#include "shell/plugins/sql_plugin.h"

#include "domain/app_error.h"

namespace quillbay::shell {
namespace {

constexpr std::string_view scheme = "sqlite:";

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

}  // namespace

sqlite::Value to_sql_value(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return nullptr;
    case nlohmann::json::value_t::boolean: return std::int64_t{value.get<bool>() ? 1 : 0};
    case nlohmann::json::value_t::number_integer: return value.get<std::int64_t>();
    // The JSON parser gives non-negative integers this type, so an ordinary 5 arrives here. Values
    // above INT64_MAX do not fit a signed integer and become a double, which may round them.
    case nlohmann::json::value_t::number_unsigned:
      if (value.get<std::uint64_t>() <= static_cast<std::uint64_t>(INT64_MAX)) {
        return static_cast<std::int64_t>(value.get<std::uint64_t>());
      }
      return value.get<double>();
    case nlohmann::json::value_t::number_float: return value.get<double>();
    case nlohmann::json::value_t::string: return value.get<std::string>();
    // Arrays and objects are stored as their JSON text, and so come back to the page as text, not
    // as structures.
    default: return value.dump();
  }
}

nlohmann::json to_json_value(const sqlite::Value& value) {
  return std::visit(
      [](const auto& v) -> nlohmann::json {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) return nullptr;
        else return v;
      },
      value);
}

void SqlPlugin::setup(App& app) {
  // Drops the scheme's length without comparing it, so the connection name must begin with
  // "sqlite:"; "sqlite:default.db" gives "default.db".
  const std::string_view file = std::string_view(connection_).substr(scheme.size());
  database_ = std::make_shared<sqlite::Database>(
      sqlite::open_and_migrate(app.paths().config_dir / std::string(file), migrations_));
}

// Drops only this plugin's reference; the database lives on while another holder of the shared
// pointer keeps it.
void SqlPlugin::shutdown(App&) { database_.reset(); }

std::shared_ptr<sqlite::Database> SqlPlugin::database(std::string_view connection) const {
  return connection == connection_ ? database_ : nullptr;
}

std::optional<nlohmann::json> SqlPlugin::call(App&, const std::string& command, const Args& args) {
  if (command != "select" && command != "execute") return std::nullopt;
  const std::string db = args.text("db");
  // The qualifier is needed because the new variable already hides the method's name in its own
  // initialiser. Holding the pointer keeps the database alive for the whole call.
  const auto database = this->database(db);
  if (!database) throw Refusal("database " + db + " not loaded");
  const std::string query = args.text("query");
  const auto values = bound_values(args);
  try {
    if (command == "execute") {
      const auto result = database->execute(query, values);
      return nlohmann::json{{"rowsAffected", result.rows_affected},
                            {"lastInsertId", result.last_insert_id}};
    }
    nlohmann::json rows = nlohmann::json::array();
    for (const auto& row : database->select(query, values)) {
      nlohmann::json object = nlohmann::json::object();
      for (std::size_t i = 0; i < row.columns().size(); ++i) {
        // Columns are keyed by name, so of two with the same name the later wins: "SELECT 1 AS a,
        // 2 AS a" gives {"a": 2}.
        object[row.columns()[i]] = to_json_value(row.at(i));
      }
      rows.push_back(std::move(object));
    }
    return rows;
  } catch (const sqlite::Error& error) {
    throw Refusal(std::string("error returned from database: ") + error.what());
  }
}

}  // namespace quillbay::shell
