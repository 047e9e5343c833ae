/*
 * Turns SQL text and Values into SQLite calls and copies the results back out. select and execute
 * both go through prepare, which compiles one statement and binds its parameters, and then step it
 * until SQLite reports it done. execute_script skips prepare and hands the whole text to SQLite,
 * so it takes several statements but no parameters. Failing result codes are thrown as Error, and
 * a statement is finalized before the call that made it ends.
 */
#include "sqlite/database.h"

#include <sqlite3.h>

namespace quillbay::sqlite {
namespace {

[[noreturn]] void fail(sqlite3* db, int code) {
  // The first half names the code in general, the second is the connection's own detail, such as
  // the table or column concerned. It is read here, before unwinding finalizes the statement.
  throw Error(code, std::string(sqlite3_errstr(code)) + ": " + (db ? sqlite3_errmsg(db) : ""));
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Accepts exactly one statement and as many values as it has parameters; anything else throws
// before a step is run.
Statement prepare(sqlite3* db, std::string_view sql, const std::vector<Value>& params) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  if (rc != SQLITE_OK) fail(db, rc);
  // Ownership is taken before the checks below, so a throw from them still finalizes the
  // statement.
  Statement statement(raw);
  // SQLite reports success with a null statement for text that is empty or holds only a comment.
  if (!statement) throw Error(SQLITE_MISUSE, "empty statement");
  // The tail is what follows the first statement. "SELECT 1; " passes, while "SELECT 1; SELECT 2"
  // is refused instead of silently dropping the second part.
  if (tail && std::string_view(tail, sql.data() + sql.size() - tail).find_first_not_of(" \t\r\n;") !=
                  std::string_view::npos) {
    throw Error(SQLITE_MISUSE, "more than one statement");
  }
  const int expected = sqlite3_bind_parameter_count(raw);
  if (expected != static_cast<int>(params.size())) {
    throw Error(SQLITE_RANGE, "the statement takes " + std::to_string(expected) +
                                  " parameters, " + std::to_string(params.size()) + " given");
  }
  for (int i = 0; i < expected; ++i) {
    const Value& value = params[i];
    // SQLite counts parameters from 1, the vector from 0: params[0] is bound at index 1.
    const int index = i + 1;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(raw, index);
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(raw, index, *n);
    } else if (const auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(raw, index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes, so the statement doesn't depend on the
      // lifetime of params.
      rc = sqlite3_bind_text64(raw, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      const auto& b = std::get<Blob>(value);
      rc = sqlite3_bind_blob64(raw, index, b.data(), b.size(), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db, rc);
  }
  return statement;
}

Value column_value(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT: return sqlite3_column_double(statement, index);
    case SQLITE_TEXT: {
      // The pointer is fetched before the length, as sqlite3_column_bytes then counts the UTF-8
      // text just produced. Building from pointer and length keeps embedded zero bytes, and the
      // copy is needed because the next step invalidates the pointer.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      return std::string(text, sqlite3_column_bytes(statement, index));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
      return Blob(data, data + sqlite3_column_bytes(statement, index));
    }
    default: return nullptr;
  }
}

}  // namespace

std::string_view type_name(const Value& value) {
  // Indexed by the variant's alternative, so the order must stay that of Value: an int64 has index
  // 1 and gives INTEGER.
  static constexpr std::string_view names[] = {"NULL", "INTEGER", "REAL", "TEXT", "BLOB"};
  return names[value.index()];
}

const Value& Row::at(std::string_view column) const {
  // The comparison is case-sensitive, and when a join yields two columns of one name the leftmost
  // wins.
  for (std::size_t i = 0; i < columns_->size(); ++i) {
    if ((*columns_)[i] == column) return values_[i];
  }
  throw Error(SQLITE_RANGE, "no column named " + std::string(column));
}

Connection::Connection(const std::filesystem::path& file) {
  const int rc = sqlite3_open_v2(file.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                 nullptr);
  if (rc != SQLITE_OK) {
    const std::string message = std::string(sqlite3_errstr(rc));
    // SQLite may hand out a handle even when opening fails, and the destructor doesn't run for a
    // constructor that throws, so it is closed here.
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(rc, message);
  }
  // Later errors carry the detailed code, such as SQLITE_CONSTRAINT_UNIQUE instead of plain
  // SQLITE_CONSTRAINT; code that compares Error::code() must allow for that.
  sqlite3_extended_result_codes(db_, 1);
  // A lock held by another connection is waited for up to five seconds before SQLITE_BUSY is
  // reported.
  sqlite3_busy_timeout(db_, 5000);
}

Connection::~Connection() { sqlite3_close_v2(db_); }

std::vector<Row> Connection::select(std::string_view sql, const std::vector<Value>& params) {
  Statement statement = prepare(db_, sql, params);
  const int count = sqlite3_column_count(statement.get());
  // The names are stored once and shared by the rows, which keep them alive after the statement is
  // gone.
  auto columns = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) columns->emplace_back(sqlite3_column_name(statement.get(), i));
  std::vector<Row> rows;
  for (;;) {
    const int rc = sqlite3_step(statement.get());
    if (rc == SQLITE_DONE) break;
    if (rc != SQLITE_ROW) fail(db_, rc);
    std::vector<Value> values;
    values.reserve(count);
    for (int i = 0; i < count; ++i) values.push_back(column_value(statement.get(), i));
    rows.emplace_back(columns, std::move(values));
  }
  return rows;
}

ExecResult Connection::execute(std::string_view sql, const std::vector<Value>& params) {
  Statement statement = prepare(db_, sql, params);
  int rc;
  // Rows, for instance from a RETURNING clause, are dropped, but the statement must still be
  // stepped to its end.
  while ((rc = sqlite3_step(statement.get())) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(db_, rc);
  // Both numbers belong to the connection: a statement that is no INSERT, UPDATE or DELETE leaves
  // them as an earlier one set them.
  return {sqlite3_changes64(db_), sqlite3_last_insert_rowid(db_)};
}

void Connection::execute_script(std::string_view sql) {
  // sqlite3_exec needs a terminating zero, which a string_view doesn't promise.
  const std::string text(sql);
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    std::string detail = message ? message : sqlite3_errstr(rc);
    // The message was allocated by SQLite and must go back to its allocator, after the copy above.
    sqlite3_free(message);
    throw Error(rc, detail);
  }
}

}  // namespace quillbay::sqlite
