#include "sqlite/prepared.h"

#include <sqlite3.h>

namespace quillbay::sqlite {

// The connection is opened serialised, and one closed before its statements
// waits for them: finalising needs no lock of ours.
PreparedStatement::~PreparedStatement() { sqlite3_finalize(statement_); }

ExecResult PreparedStatement::execute(Database& database, const std::vector<Value>& params) {
  return database.with([&](Connection& connection) { return connection.execute(*this, params); });
}

}  // namespace quillbay::sqlite
