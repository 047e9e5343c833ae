// A statement kept prepared across runs: each run binds afresh, a failed run
// leaves it ready for the next, and a schema change between runs (the page
// may change the tables) is taken into account.
#include "sqlite/prepared.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "sqlite/support.h"

namespace quillbay::sqlite {
namespace {

using quillbay::testing::error_text;

class PreparedTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so `database_` is already open although it is
  // declared further down.
  PreparedTest() { database_.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, x TEXT NOT NULL)"); }

  std::vector<Value> column_x() {
    std::vector<Value> values;
    for (const Row& row : database_.select("SELECT x FROM t ORDER BY id")) {
      values.push_back(row.at(0));
    }
    return values;
  }

  // An in-memory database lives as long as its connection, so each test starts with an empty
  // table.
  Database database_{std::make_unique<Connection>(":memory:")};
};

TEST_F(PreparedTest, EachRunBindsItsOwnValuesAndAFailedRunLeavesItReady) {
  PreparedStatement insert("INSERT INTO t (x) VALUES (?)");
  EXPECT_EQ(insert.execute(database_, {std::string("first")}).rows_affected, 1);
  // nullptr binds NULL, which the column refuses while the statement runs; the empty list below is
  // refused for its count. The two failures differ, and the same statement object must survive
  // both.
  EXPECT_NE(error_text([&] { insert.execute(database_, {nullptr}); }).find("NOT NULL"),
            std::string::npos);
  EXPECT_NE(error_text([&] { insert.execute(database_, {}); }).find("1 parameters, 0 given"),
            std::string::npos);
  const ExecResult second = insert.execute(database_, {std::string("second")});
  EXPECT_EQ(second.rows_affected, 1);
  // The failed runs stored no row and used up no id: after row 1 the next is 2.
  EXPECT_EQ(second.last_insert_id, 2);
  EXPECT_EQ(column_x(), (std::vector<Value>{std::string("first"), std::string("second")}));
}

TEST_F(PreparedTest, FollowsASchemaChangeBetweenRuns) {
  PreparedStatement update("UPDATE t SET x = ? WHERE id = ?");
  database_.execute("INSERT INTO t (x) VALUES ('a')");
  // This first run prepares the statement against the old schema. The index added below covers the
  // updated column, so the next run must also maintain an index that did not exist at this point.
  update.execute(database_, {std::string("b"), std::int64_t{1}});
  database_.execute("ALTER TABLE t ADD COLUMN y");
  database_.execute("CREATE INDEX ix_t_x ON t (x)");
  EXPECT_EQ(update.execute(database_, {std::string("c"), std::int64_t{1}}).rows_affected, 1);
  EXPECT_EQ(column_x(), (std::vector<Value>{std::string("c")}));
  database_.execute("DROP TABLE t");
  EXPECT_NE(error_text([&] {
              update.execute(database_, {std::string("d"), std::int64_t{1}});
            }).find("no such table"),
            std::string::npos);
}

TEST_F(PreparedTest, OnlyOneStatementIsKept) {
  PreparedStatement two("INSERT INTO t (x) VALUES ('a'); DELETE FROM t");
  // The second round shows that the refusal is repeated, and that the first one did not leave half
  // of the text ready to run.
  for (int run = 0; run < 2; ++run) {
    EXPECT_EQ(error_text([&] { two.execute(database_, {}); }), "more than one statement");
  }
  // Had the INSERT run before the refusal, its row 'a' would be here.
  EXPECT_TRUE(column_x().empty());
}

}  // namespace
}  // namespace quillbay::sqlite
