#pragma once
// A thin RAII layer over SQLite: one connection, every use serialised by one
// mutex, parameters always bound (never spliced into the SQL text). The core's
// statements run unrestricted; a statement from outside the core (the page)
// runs under a Guard installed for that statement only. Failures throw Error.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillbay::sqlite {

class PreparedStatement;

using Blob = std::vector<std::uint8_t>;
// A value as stored: NULL, INTEGER, REAL, TEXT or BLOB.
using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string, Blob>;

// The SQL type name of a stored value: NULL, INTEGER, REAL, TEXT, BLOB.
std::string_view type_name(const Value& value);

class Error : public std::runtime_error {
 public:
  Error(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;
};

// One result row; columns by index or by name.
class Row {
 public:
  Row(std::shared_ptr<const std::vector<std::string>> columns, std::vector<Value> values)
      : columns_(std::move(columns)), values_(std::move(values)) {}
  const std::vector<std::string>& columns() const { return *columns_; }
  const std::vector<Value>& values() const { return values_; }
  const Value& at(std::size_t index) const { return values_.at(index); }
  // Throws Error when the row has no such column.
  const Value& at(std::string_view column) const;
  // Hands the values over and leaves the row empty.
  std::vector<Value> release() { return std::move(values_); }

 private:
  std::shared_ptr<const std::vector<std::string>> columns_;
  std::vector<Value> values_;
};

// One row of a result read in place as it is stepped: nothing is copied, and
// it is valid only until the next step.
class RowView {
 public:
  enum class Type { Null, Integer, Real, Text, Binary };  // Binary: a BLOB

  explicit RowView(sqlite3_stmt* statement) : statement_(statement) {}
  int size() const;
  std::string_view name(int index) const;
  Type type(int index) const;
  std::int64_t integer(int index) const;
  double real(int index) const;
  std::string_view text(int index) const;
  std::span<const std::uint8_t> blob(int index) const;

 private:
  sqlite3_stmt* statement_;
};

// Of the statement itself: a statement that changes or inserts nothing
// answers 0, whatever ran before it.
struct ExecResult {
  std::int64_t rows_affected = 0;
  std::int64_t last_insert_id = 0;
};

// One thing a statement asks to do, as its guard is asked about it while the
// statement is prepared.
struct Action {
  enum class Kind { Read, Function, Delete, Write, Transaction, Attach, Pragma, Schema };
  Kind kind;
  std::string_view name;      // the table, function or pragma; empty when none applies
  std::string_view database;  // "main", "temp" or an attached name; empty when none applies
};

// The limits of a statement from outside the core. Every action must be
// allowed; a statement whose work inside SQLite outlasts the deadline is
// interrupted (handing its rows on does not count); no single value may be
// longer than `max_result_bytes`, and whoever writes the rows out refuses the
// result, with result_too_large(), once what it wrote outgrows it; a statement
// that leaves a transaction open is rolled back and refused.
struct Guard {
  std::function<bool(const Action&)> allows;
  std::chrono::milliseconds deadline;
  std::size_t max_result_bytes;
};

// Thrown by whoever writes out a guarded result that outgrew the guard's cap.
Error result_too_large();

// Takes each row of a guarded result as it is stepped.
using RowSink = std::function<void(const RowView&)>;

// One open connection. Not thread-safe on its own: Database serialises it.
class Connection {
 public:
  explicit Connection(const std::filesystem::path& file);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  std::vector<Row> select(std::string_view sql, const std::vector<Value>& params = {});
  ExecResult execute(std::string_view sql, const std::vector<Value>& params = {});
  // The same for a statement from outside the core, under `guard`; its rows
  // are handed to `each` as they are stepped and never kept.
  void select_each(std::string_view sql, const std::vector<Value>& params, const Guard& guard,
                   const RowSink& each);
  ExecResult execute(std::string_view sql, const std::vector<Value>& params, const Guard& guard);
  // Runs a text of several statements without parameters.
  void execute_script(std::string_view sql);
  // A statement kept prepared on this connection (prepared.h).
  ExecResult execute(PreparedStatement& statement, const std::vector<Value>& params);

 private:
  template <class F>
  auto guarded(const Guard& guard, F&& body);

  sqlite3* db_ = nullptr;
};

// Runs `body` inside one transaction: committed when it returns, rolled back
// when it throws.
template <class F>
auto transaction(Connection& connection, F&& body) -> decltype(body()) {
  connection.execute_script("BEGIN IMMEDIATE");
  try {
    if constexpr (std::is_void_v<decltype(body())>) {
      body();
      connection.execute_script("COMMIT");
    } else {
      auto result = body();
      connection.execute_script("COMMIT");
      return result;
    }
  } catch (...) {
    try {
      connection.execute_script("ROLLBACK");
    } catch (...) {
    }
    throw;
  }
}

// The application's one shared database: the core and the page reach the
// same connection, one statement at a time.
class Database {
 public:
  explicit Database(std::unique_ptr<Connection> connection) : connection_(std::move(connection)) {}

  std::vector<Row> select(std::string_view sql, const std::vector<Value>& params = {}) {
    std::lock_guard lock(mutex_);
    return connection_->select(sql, params);
  }
  ExecResult execute(std::string_view sql, const std::vector<Value>& params = {}) {
    std::lock_guard lock(mutex_);
    return connection_->execute(sql, params);
  }
  // A statement from outside the core, under `guard`.
  void select_each(std::string_view sql, const std::vector<Value>& params, const Guard& guard,
                   const RowSink& each) {
    std::lock_guard lock(mutex_);
    connection_->select_each(sql, params, guard, each);
  }
  ExecResult execute(std::string_view sql, const std::vector<Value>& params, const Guard& guard) {
    std::lock_guard lock(mutex_);
    return connection_->execute(sql, params, guard);
  }
  // Exclusive use of the connection for several statements.
  template <class F>
  auto with(F&& body) -> decltype(body(std::declval<Connection&>())) {
    std::lock_guard lock(mutex_);
    return body(*connection_);
  }

 private:
  std::mutex mutex_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace quillbay::sqlite
