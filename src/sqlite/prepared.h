#pragma once
// A statement of the core that is run again and again (per document of a
// job): prepared once on the connection, on its first run, and kept until
// it goes, so each run only binds and steps. Runs through Database, under
// its mutex, like any other statement. Failures throw Error.
#include <string>
#include <string_view>
#include <vector>

#include "sqlite/database.h"

namespace quillbay::sqlite {

class PreparedStatement {
 public:
  explicit PreparedStatement(std::string_view sql) : sql_(sql) {}
  ~PreparedStatement();
  PreparedStatement(const PreparedStatement&) = delete;
  PreparedStatement& operator=(const PreparedStatement&) = delete;

  // One run to its end with `params` bound; the bindings do not outlast it.
  ExecResult execute(Database& database, const std::vector<Value>& params);

 private:
  friend class Connection;

  std::string sql_;
  sqlite3_stmt* statement_ = nullptr;  // prepared on the first run
};

}  // namespace quillbay::sqlite
