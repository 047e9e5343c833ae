/*
 * Runs SQL on a SQLite connection and turns results, change counts and failures into the program's
 * own values and Error exceptions. Plain calls prepare, bind and step a statement in one go; a
 * PreparedStatement keeps its compiled form between runs. Guarded calls go through `guarded`,
 * which puts a Restrictions object on the connection before preparing and takes it off again
 * before anything else runs there. Errors travel as exceptions from the helpers up to `guarded`,
 * which rewords those that the guard itself caused. The callbacks, the limits and the change
 * counters belong to the connection, so calls on it must not overlap.
 */
#include "sqlite/database.h"

#include <sqlite3.h>

#include <chrono>
#include <limits>
#include <new>
#include <optional>
#include <type_traits>

#include "sqlite/prepared.h"

namespace quillbay::sqlite {
namespace {

// The detail comes from the connection's most recent error, so call this before another SQLite
// call on `db` replaces it. The text is copied into the Error before unwinding finalizes or resets
// the statement.
[[noreturn]] void fail(sqlite3* db, int code) {
  throw Error(code, std::string(sqlite3_errstr(code)) + ": " + (db ? sqlite3_errmsg(db) : ""));
}

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// Only a text of one statement is prepared.
void require_one_statement(std::string_view sql, const char* tail) {
  // `tail` points just behind the first statement. For "SELECT 1; " only a blank is left and the
  // text passes; for "SELECT 1; DELETE FROM t" the D is found and it is refused. A comment after
  // the semicolon counts as more text too.
  if (tail && std::string_view(tail, static_cast<std::size_t>(sql.data() + sql.size() - tail))
                      .find_first_not_of(" \t\r\n;") != std::string_view::npos) {
    throw Error(SQLITE_MISUSE, "more than one statement");
  }
}

void bind(sqlite3* db, sqlite3_stmt* raw, const std::vector<Value>& params) {
  // SQLite answers the highest parameter index, not the number of places: "?1 + ?1" takes one
  // value and "?3" alone takes three. A parameter left unbound would silently read as NULL, hence
  // the exact match.
  const int expected = sqlite3_bind_parameter_count(raw);
  if (expected != static_cast<int>(params.size())) {
    throw Error(SQLITE_RANGE, "the statement takes " + std::to_string(expected) + " parameters, " +
                                  std::to_string(params.size()) + " given");
  }
  for (int i = 0; i < expected; ++i) {
    const Value& value = params[static_cast<std::size_t>(i)];
    // Parameters count from 1, the vector from 0.
    const int index = i + 1;
    int rc;
    if (std::holds_alternative<std::nullptr_t>(value)) {
      rc = sqlite3_bind_null(raw, index);
    } else if (const auto* n = std::get_if<std::int64_t>(&value)) {
      rc = sqlite3_bind_int64(raw, index, *n);
    } else if (const auto* d = std::get_if<double>(&value)) {
      rc = sqlite3_bind_double(raw, index, *d);
    } else if (const auto* s = std::get_if<std::string>(&value)) {
      // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the statement holds no
      // pointer into `params`.
      rc = sqlite3_bind_text64(raw, index, s->data(), s->size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    } else {
      const auto& b = std::get<Blob>(value);
      rc = sqlite3_bind_blob64(raw, index, b.data(), b.size(), SQLITE_TRANSIENT);
    }
    if (rc != SQLITE_OK) fail(db, rc);
  }
}

Statement prepare(sqlite3* db, std::string_view sql, const std::vector<Value>& params) {
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, &tail);
  if (rc != SQLITE_OK) fail(db, rc);
  // Owned from here on, so that the throws below, and those in `bind`, still finalize it.
  Statement statement(raw);
  // SQLite reports success but gives no statement for a text of only blanks or comments.
  if (!statement) throw Error(SQLITE_MISUSE, "empty statement");
  require_one_statement(sql, tail);
  bind(db, raw, params);
  return statement;
}

// Copies the value out of the statement, so it outlives the next step, unlike what RowView hands
// out.
Value column_value(sqlite3_stmt* statement, int index) {
  switch (sqlite3_column_type(statement, index)) {
    case SQLITE_INTEGER:
      return static_cast<std::int64_t>(sqlite3_column_int64(statement, index));
    case SQLITE_FLOAT:
      return sqlite3_column_double(statement, index);
    case SQLITE_TEXT: {
      // The text is fetched before its length: sqlite3_column_bytes then counts the bytes of that
      // same UTF-8 form. The explicit length keeps zero bytes inside the text.
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, index));
      return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
    }
    case SQLITE_BLOB: {
      const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, index));
      return Blob(data, data + sqlite3_column_bytes(statement, index));
    }
    default:
      return nullptr;
  }
}

}  // namespace

std::string_view type_name(const Value& value) {
  // Indexed by the variant's active alternative, so the names must stay in the order of Value's
  // alternatives.
  static constexpr std::string_view names[] = {"NULL", "INTEGER", "REAL", "TEXT", "BLOB"};
  return names[value.index()];
}

// For a row sink that gives up by itself. The code is the one SQLite uses for an oversized value,
// so Restrictions::explain words both alike.
Error result_too_large() { return Error(SQLITE_TOOBIG, "result too big"); }

int RowView::size() const { return sqlite3_column_count(statement_); }

std::string_view RowView::name(int index) const { return sqlite3_column_name(statement_, index); }

// Ask for the type before reading the value: once a reader has converted it, SQLite no longer
// defines what the type call answers.
RowView::Type RowView::type(int index) const {
  switch (sqlite3_column_type(statement_, index)) {
    case SQLITE_INTEGER:
      return Type::Integer;
    case SQLITE_FLOAT:
      return Type::Real;
    case SQLITE_TEXT:
      return Type::Text;
    case SQLITE_BLOB:
      return Type::Binary;
    default:
      return Type::Null;
  }
}

std::int64_t RowView::integer(int index) const { return sqlite3_column_int64(statement_, index); }

double RowView::real(int index) const { return sqlite3_column_double(statement_, index); }

// SQLite answers no bytes for a value that it found no memory to hand over.
std::string_view RowView::text(int index) const {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, index));
  if (!text && sqlite3_column_type(statement_, index) == SQLITE_TEXT) throw std::bad_alloc();
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, index))};
}

// SQLite gives a null pointer for an empty blob as well, so only null together with a size above 0
// means that memory ran out. The span points into SQLite's memory and ends with the next step.
std::span<const std::uint8_t> RowView::blob(int index) const {
  const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, index));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, index));
  if (!data && size > 0) throw std::bad_alloc();
  return {data, size};
}

// The comparison is exact, case included, and the first of several columns with the same name
// wins.
const Value& Row::at(std::string_view column) const {
  for (std::size_t i = 0; i < columns_->size(); ++i) {
    if ((*columns_)[i] == column) return values_[i];
  }
  throw Error(SQLITE_RANGE, "no column named " + std::string(column));
}

Connection::Connection(const std::filesystem::path& file) {
  // One thread at a time uses a connection (Database serialises it), so
  // SQLite need not lock it again in every call, each value read included.
  const int rc =
      sqlite3_open_v2(file.c_str(), &db_,
                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // SQLite usually hands out a handle even when opening fails. The destructor does not run for a
  // constructor that throws, so the handle is closed here.
  if (rc != SQLITE_OK) {
    const std::string message = std::string(sqlite3_errstr(rc));
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(rc, message);
  }
  // Codes now carry detail above the low byte: 266 is a read error whose low byte, 10, is the
  // plain I/O error. Compare with a basic code only after masking with 0xff.
  sqlite3_extended_result_codes(db_, 1);
  // In milliseconds: a statement that meets another connection's lock retries for up to about 5
  // seconds before it fails as busy.
  sqlite3_busy_timeout(db_, 5000);
  // SQLite falls back to reading a file it may not write; every write would
  // then fail later.
  if (sqlite3_db_readonly(db_, "main") == 1) {
    sqlite3_close(db_);
    db_ = nullptr;
    throw Error(SQLITE_READONLY, "the database file is read-only");
  }
}

// With statements still unfinalized, such as a PreparedStatement's, the v2 form puts off the real
// close until the last of them is gone.
Connection::~Connection() { sqlite3_close_v2(db_); }

namespace {

// Steps the statement to its end, calling `on_row` at every row. `step` runs
// one step: sqlite3_step, or the guard's timed one.
template <class Step, class OnRow>
void step_rows(sqlite3* db, sqlite3_stmt* statement, Step step, OnRow on_row) {
  for (;;) {
    const int rc = step(statement);
    if (rc == SQLITE_DONE) return;
    if (rc != SQLITE_ROW) fail(db, rc);
    on_row();
  }
}

std::vector<Row> read_rows(sqlite3* db, sqlite3_stmt* statement) {
  const int count = sqlite3_column_count(statement);
  // One list of names, shared by all rows of the result instead of copied into each.
  auto columns = std::make_shared<std::vector<std::string>>();
  for (int i = 0; i < count; ++i) columns->emplace_back(sqlite3_column_name(statement, i));
  std::vector<Row> rows;
  step_rows(db, statement, sqlite3_step, [&] {
    std::vector<Value> values;
    values.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) values.push_back(column_value(statement, i));
    rows.emplace_back(columns, std::move(values));
  });
  return rows;
}

template <class Step>
ExecResult run_to_end(sqlite3* db, sqlite3_stmt* statement, Step step) {
  // The connection keeps the figures of the last statement that changed
  // anything; answer those of this one.
  sqlite3_set_last_insert_rowid(db, 0);
  // The total grows only when rows change, so comparing it tells whether this statement did
  // anything. A SELECT run after a DELETE of 3 rows leaves it alone and answers 0, where
  // sqlite3_changes64 would still say 3.
  const sqlite3_int64 changes_before = sqlite3_total_changes64(db);
  int rc;
  // Rows, such as those of a RETURNING clause, are stepped over: the statement is finished only at
  // SQLITE_DONE.
  while ((rc = step(statement)) == SQLITE_ROW) {
  }
  if (rc != SQLITE_DONE) fail(db, rc);
  const bool changed = sqlite3_total_changes64(db) != changes_before;
  return {changed ? sqlite3_changes64(db) : 0, sqlite3_last_insert_rowid(db)};
}

Action::Kind action_kind(int code) {
  switch (code) {
    case SQLITE_READ:
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return Action::Kind::Read;
    case SQLITE_FUNCTION:
      return Action::Kind::Function;
    case SQLITE_DELETE:
      return Action::Kind::Delete;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
      return Action::Kind::Write;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
      return Action::Kind::Transaction;
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
      return Action::Kind::Attach;
    case SQLITE_PRAGMA:
      return Action::Kind::Pragma;
    default:
      // Codes not listed above, such as creating or dropping a table, count as schema changes, so
      // a guard that refuses that kind refuses them too.
      return Action::Kind::Schema;
  }
}

std::string_view action_name(int code, const char* first, const char* second) {
  // SQLite passes a function's name as the second argument; for reads, writes and deletes the
  // first one names the table. Either may be null.
  const char* name = code == SQLITE_FUNCTION ? second : first;
  return name ? name : "";
}

std::string describe(const Action& action) {
  // Indexed by Action::Kind, so the order must follow that enumeration. Deleting from a table
  // `jobs` reads "deleting (jobs)".
  static constexpr std::string_view kinds[] = {"reading",  "a function",     "deleting",
                                               "writing",  "a transaction",  "attaching",
                                               "a pragma", "a schema change"};
  std::string text(kinds[static_cast<std::size_t>(action.kind)]);
  if (!action.name.empty()) text += " (" + std::string(action.name) + ")";
  return text;
}

// The guard of one statement, installed on the connection from before the
// statement is prepared until it has run.
class Restrictions {
 public:
  // SQLite keeps `this` for both callbacks, so the object must stay where it is, and `guard` must
  // outlive it. The progress handler is called about every 1000 instructions of SQLite's virtual
  // machine.
  Restrictions(sqlite3* db, const Guard& guard) : db_(db), guard_(guard) {
    sqlite3_set_authorizer(db_, &Restrictions::authorize, this);
    sqlite3_progress_handler(db_, 1000, &Restrictions::past_deadline, this);
    // One value alone may not outgrow the result.
    const int cap = static_cast<int>(
        std::min<std::size_t>(guard.max_result_bytes, std::numeric_limits<int>::max()));
    // The limit is an int: 256 MiB fits as 268435456, but 4 GiB would become 0 without the clamp
    // above. The old limit is kept for the destructor to restore.
    saved_length_ = sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, cap);
  }
  ~Restrictions() {
    sqlite3_set_authorizer(db_, nullptr, nullptr);
    sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, saved_length_);
  }
  Restrictions(const Restrictions&) = delete;
  Restrictions& operator=(const Restrictions&) = delete;

  // One step of the statement. The deadline counts only the time spent in
  // here, SQLite's own work: copying a large result out between steps takes
  // longer on a slower machine and is no runaway.
  int step(sqlite3_stmt* statement) {
    step_started_ = Clock::now();
    const int rc = sqlite3_step(statement);
    spent_ += Clock::now() - *step_started_;
    step_started_.reset();
    return rc;
  }

  // The failure in the guard's terms, where the guard caused it.
  Error explain(const Error& error) const {
    // A denial comes first because SQLite itself reports it only in general terms, while `denied_`
    // says what was refused.
    if (denied_) return Error(SQLITE_AUTH, "not permitted: " + *denied_);
    if ((error.code() & 0xff) == SQLITE_TOOBIG) {
      return Error(error.code(), "the result is larger than " +
                                     std::to_string(guard_.max_result_bytes >> 20) + " MiB");
    }
    if (timed_out_ && (error.code() & 0xff) == SQLITE_INTERRUPT) {
      return Error(error.code(), "the statement ran longer than " +
                                     std::to_string(guard_.deadline.count()) +
                                     " ms and was stopped");
    }
    return error;
  }

 private:
  static int authorize(void* self, int code, const char* first, const char* second,
                       const char* database, const char*) {
    auto& restrictions = *static_cast<Restrictions*>(self);
    // An exception must not pass through SQLite's C code; one thrown in here ends as a denial.
    try {
      const Action action{action_kind(code), action_name(code, first, second),
                          database ? database : ""};
      if (restrictions.guard_.allows(action)) return SQLITE_OK;
      // The first refusal is kept, as the one that explains the failure.
      if (!restrictions.denied_) restrictions.denied_ = describe(action);
    } catch (...) {
    }
    return SQLITE_DENY;
  }
  static int past_deadline(void* self) {
    auto& restrictions = *static_cast<Restrictions*>(self);
    if (!restrictions.step_started_) return 0;  // preparing, not running
    // Earlier steps plus the running one: with a 5 s deadline, steps of 3 s and 1 s with 4 s of
    // copying between them count as 4 s and go on.
    const auto spent = restrictions.spent_ + (Clock::now() - *restrictions.step_started_);
    if (spent < restrictions.guard_.deadline) return 0;
    restrictions.timed_out_ = true;
    // A value other than 0 makes SQLite stop the statement with SQLITE_INTERRUPT.
    return 1;
  }

  using Clock = std::chrono::steady_clock;

  sqlite3* db_;
  const Guard& guard_;
  Clock::duration spent_{};
  std::optional<Clock::time_point> step_started_;
  int saved_length_ = 0;
  std::optional<std::string> denied_;
  bool timed_out_ = false;
};

}  // namespace

std::vector<Row> Connection::select(std::string_view sql, const std::vector<Value>& params) {
  Statement statement = prepare(db_, sql, params);
  return read_rows(db_, statement.get());
}

ExecResult Connection::execute(std::string_view sql, const std::vector<Value>& params) {
  Statement statement = prepare(db_, sql, params);
  return run_to_end(db_, statement.get(), sqlite3_step);
}

template <class F>
auto Connection::guarded(const Guard& guard, F&& body) {
  // Autocommit is off while a transaction is open. One that was open before the call is the
  // caller's and is left alone below.
  const bool outside_transaction = sqlite3_get_autocommit(db_) != 0;
  std::optional<std::invoke_result_t<F, Restrictions&>> result;
  std::optional<Error> failure;
  {
    // The inner block ends the restrictions before the rollback below, which the authorizer might
    // otherwise refuse. The body's statement is finalized earlier still, when the body returns or
    // throws.
    Restrictions restrictions(db_, guard);
    try {
      result = body(restrictions);
    } catch (const Error& error) {
      failure = restrictions.explain(error);
    }
  }
  if (outside_transaction && sqlite3_get_autocommit(db_) == 0) {
    // The core's statements must never land in a transaction the page began.
    execute_script("ROLLBACK");
    throw Error(SQLITE_MISUSE, "the statement left a transaction open; it was rolled back");
  }
  if (failure) throw *failure;
  return std::move(*result);
}

void Connection::select_each(std::string_view sql, const std::vector<Value>& params,
                             const Guard& guard, const RowSink& each) {
  guarded(guard, [&](Restrictions& restrictions) {
    Statement statement = prepare(db_, sql, params);
    // One view serves all rows: it reads whichever row the statement stands on, so `each` must
    // copy what it wants to keep.
    const RowView row(statement.get());
    step_rows(
        db_, statement.get(), [&](sqlite3_stmt* s) { return restrictions.step(s); },
        [&] { each(row); });
    // `guarded` stores the body's result in a std::optional, which cannot hold void.
    return true;
  });
}

ExecResult Connection::execute(std::string_view sql, const std::vector<Value>& params,
                               const Guard& guard) {
  return guarded(guard, [&](Restrictions& restrictions) {
    Statement statement = prepare(db_, sql, params);
    return run_to_end(db_, statement.get(), [&](sqlite3_stmt* s) { return restrictions.step(s); });
  });
}

ExecResult Connection::execute(PreparedStatement& prepared, const std::vector<Value>& params) {
  // Compiled at the first run and reused afterwards, so later runs must use this same connection.
  // If compiling fails, `prepared` stays empty and the next call tries again.
  if (!prepared.statement_) {
    const std::string_view sql = prepared.sql_;
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql.data(), static_cast<int>(sql.size()),
                                      SQLITE_PREPARE_PERSISTENT, &raw, &tail);
    if (rc != SQLITE_OK) fail(db_, rc);
    Statement statement(raw);
    if (!statement) throw Error(SQLITE_MISUSE, "empty statement");
    require_one_statement(sql, tail);
    // Handed over only after the checks, so a refused text is finalized here and not kept.
    prepared.statement_ = statement.release();
  }
  // Ready for the next run, and no bound text kept, however this one ends.
  struct ResetAfterRun {
    sqlite3_stmt* statement;
    ~ResetAfterRun() {
      sqlite3_reset(statement);
      // A reset alone keeps the bound values.
      sqlite3_clear_bindings(statement);
    }
  } const reset{prepared.statement_};
  // Comes after `reset` is set up, so a failed bind is cleared too. SQLite refuses to bind to a
  // statement that has been stepped and not reset, which is why each run ends with a reset.
  bind(db_, prepared.statement_, params);
  return run_to_end(db_, prepared.statement_, sqlite3_step);
}

void Connection::execute_script(std::string_view sql) {
  // sqlite3_exec reads up to a terminating zero, which a string_view need not have.
  const std::string text(sql);
  char* message = nullptr;
  // Runs the statements in turn and stops at the first that fails; what earlier ones committed
  // stays.
  const int rc = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // Copied first, since the message is SQLite's memory and is freed before the throw.
    std::string detail = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    throw Error(rc, detail);
  }
}

}  // namespace quillbay::sqlite
