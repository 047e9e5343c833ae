// A statement from outside the core under its guard: actions decided while
// preparing, a deadline, a cap on the result, no transaction left open; and
// the core's statements around it unrestricted.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "sqlite/database.h"
#include "sqlite/support.h"
#include "support/shell_harness.h"

namespace quillbay::sqlite {
namespace {

using quillbay::testing::error_text;

using namespace std::chrono_literals;

bool allow_all(const Action&) { return true; }

std::int64_t count_of(Connection& db, const std::string& table) {
  return std::get<std::int64_t>(db.select("SELECT count(*) FROM " + table)[0].at(0));
}

class GuardTest : public ::testing::Test {
 protected:
  // The rows of a guarded select, counted as they are stepped; past the
  // guard's cap the count refuses the result as a writer of its text would.
  std::size_t count_rows(const char* query, const Guard& guard) {
    std::size_t rows = 0, bytes = 0;
    db_.select_each(query, {}, guard, [&](const RowView& row) {
      ++rows;
      for (int i = 0; i < row.size(); ++i) bytes += row.text(i).size();
      if (bytes > guard.max_result_bytes) throw result_too_large();
    });
    return rows;
  }

  GuardTest() {
    db_.execute_script("PRAGMA journal_mode = WAL");
    db_.execute_script("CREATE TABLE t (id INTEGER PRIMARY KEY, x)");
  }

  testing::TempDir dir_;
  std::filesystem::path file_ = dir_.path() / "guard.db";
  Connection db_{file_};
};

TEST_F(GuardTest, AStatementThatLeavesATransactionOpenIsRolledBackAndRefused) {
  const Guard guard{allow_all, 5s, 1 << 20};
  for (const char* opening : {"BEGIN", "BEGIN IMMEDIATE", "SAVEPOINT s"}) {
    SCOPED_TRACE(opening);
    EXPECT_NE(error_text([&] { db_.execute(opening, {}, guard); }).find("transaction open"),
              std::string::npos);
    // The core's next write is committed at once, not held in the page's transaction.
    db_.execute("INSERT INTO t (x) VALUES (1)");
    Connection other(file_);
    EXPECT_EQ(count_of(other, "t"), count_of(db_, "t"));
    transaction(db_, [&] { db_.execute("INSERT INTO t (x) VALUES (2)"); });
  }
}

TEST_F(GuardTest, EveryActionIsAskedAndADeniedOneIsNamed) {
  std::vector<std::string> asked;
  const Guard guard{
      [&](const Action& action) {
        asked.push_back(std::string(action.name) + "@" + std::string(action.database));
        return action.kind != Action::Kind::Pragma;
      },
      5s, 1 << 20};
  count_rows("SELECT x FROM t", guard);
  EXPECT_NE(std::find(asked.begin(), asked.end(), "t@main"), asked.end());
  EXPECT_EQ(error_text([&] { db_.execute("PRAGMA journal_mode = DELETE", {}, guard); }),
            "not permitted: a pragma (journal_mode)");
  // The guard is gone after the statement: the core is not asked about.
  asked.clear();
  EXPECT_EQ(std::get<std::string>(db_.select("PRAGMA journal_mode")[0].at(0)), "wal");
  EXPECT_TRUE(asked.empty());
}

TEST_F(GuardTest, AStatementPastItsDeadlineIsStoppedAndTheConnectionGoesOn) {
  const Guard guard{allow_all, 200ms, 1 << 20};
  const char* endless =
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";
  EXPECT_EQ(error_text([&] { count_rows(endless, guard); }),
            "the statement ran longer than 200 ms and was stopped");
  EXPECT_EQ(error_text([&] { db_.execute(endless, {}, guard); }),
            "the statement ran longer than 200 ms and was stopped");
  EXPECT_EQ(std::get<std::int64_t>(db_.select("SELECT 41 + 1")[0].at(0)), 42);
}

TEST_F(GuardTest, AResultPastTheCapIsRefusedAsItGrowsWhileTheCoreReadsItWhole) {
  const Guard guard{allow_all, 5s, 1 << 20};
  for (int i = 0; i < 40; ++i) {
    db_.execute("INSERT INTO t (x) VALUES (?)", {std::string(50'000, 'x')});
  }
  struct Case {
    const char* query;
    const char* refusal;
  };
  // Refused by the rows' writer, and by SQLite for one value longer than the cap.
  for (const Case& c : {Case{"SELECT x FROM t", "the result is larger than 1 MiB"},
                        Case{"SELECT zeroblob(500000000)", "the result is larger than 1 MiB"}}) {
    SCOPED_TRACE(c.query);
    EXPECT_NE(error_text([&] { count_rows(c.query, guard); }).find(c.refusal), std::string::npos);
  }
  EXPECT_EQ(count_rows("SELECT x FROM t LIMIT 10", guard), 10u);
  EXPECT_EQ(db_.select("SELECT x FROM t").size(), 40u);
  EXPECT_EQ(std::get<Blob>(db_.select("SELECT zeroblob(2000000)")[0].at(0)).size(), 2'000'000u);
}

TEST_F(GuardTest, AnExecuteAnswersTheFiguresOfItsOwnStatement) {
  const Guard guard{allow_all, 5s, 1 << 20};
  const std::function<ExecResult(const char*)> runners[] = {
      [&](const char* statement) { return db_.execute(statement); },
      [&](const char* statement) { return db_.execute(statement, {}, guard); }};
  struct Case {
    const char* statement;
    std::int64_t rows_affected;
    std::int64_t last_insert_id;
  };
  for (const Case& c : {Case{"INSERT INTO t (id, x) VALUES (7, 1), (8, 2)", 2, 8},
                        Case{"SELECT * FROM t", 0, 0}, Case{"DELETE FROM t WHERE id = 99", 0, 0},
                        Case{"UPDATE t SET x = 3", 2, 0}, Case{"DELETE FROM t", 2, 0}}) {
    for (const auto& run : runners) {
      SCOPED_TRACE(c.statement);
      db_.execute("DELETE FROM t");
      // An earlier insert whose figures must not show through.
      db_.execute("INSERT INTO t (id, x) VALUES (1, 1), (2, 2)");
      const ExecResult result = run(c.statement);
      EXPECT_EQ(result.rows_affected, c.rows_affected);
      EXPECT_EQ(result.last_insert_id, c.last_insert_id);
    }
  }
}

}  // namespace
}  // namespace quillbay::sqlite
