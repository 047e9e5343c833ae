#pragma once
// The SQL facility: opens and migrates the preloaded connection at start and
// offers the page `select` and `execute` on it, with positional binding.
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "sqlite/database.h"
#include "sqlite/schema.h"

namespace quillbay::shell {

class SqlPlugin : public Plugin {
 public:
  // `connection` is the name the page and the core use, such as
  // "sqlite:default.db"; the file lies in the configuration folder.
  SqlPlugin(std::string connection, std::vector<sqlite::Migration> migrations)
      : connection_(std::move(connection)), migrations_(std::move(migrations)) {}

  std::string name() const override { return "sql"; }
  void setup(App& app) override;
  std::optional<Answer> call(App& app, const std::string& command, const Args& args) override;
  void shutdown(App& app) override;

  // The open database under its connection name; null for another name.
  std::shared_ptr<sqlite::Database> database(std::string_view connection) const;

 private:
  std::string connection_;
  std::vector<sqlite::Migration> migrations_;
  std::shared_ptr<sqlite::Database> database_;
};

// A shared handle on the database that the SQL plugin opened under
// `connection` (the one the page reads too); null when none is open under
// that name. Any thread.
std::shared_ptr<sqlite::Database> database_pool(App& app, std::string_view connection);

// A value the page binds, as it is stored.
sqlite::Value to_sql_value(const nlohmann::json& value);

}  // namespace quillbay::shell
