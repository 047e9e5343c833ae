// The page's SQL access on the preloaded connection.
#include <gtest/gtest.h>

#include "shell/plugins/log_plugin.h"
#include "shell/plugins/sql_plugin.h"
#include "sqlite/schema.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

// Each test gets a fresh fixture, so it starts with its own home and its own shell; ids and row
// counts in one test do not depend on another.
class SqlPluginTest : public ::testing::Test {
 protected:
  // Passes a statement with its values to the plugin under the one connection name the harness
  // registers below. Without values it sends an empty JSON array, not null.
  testing::CallResult select(const std::string& query, nlohmann::json values = nlohmann::json::array()) {
    return harness_.call("plugin:sql|select",
                         {{"db", "sqlite:default.db"}, {"query", query}, {"values", values}});
  }
  testing::CallResult execute(const std::string& query, nlohmann::json values = nlohmann::json::array()) {
    return harness_.call("plugin:sql|execute",
                         {{"db", "sqlite:default.db"}, {"query", query}, {"values", values}});
  }

  // Members are built in declaration order and destroyed in reverse, so this must stay above
  // harness_: the home is there before the shell starts and until it has gone.
  testing::IsolatedHome home_;
  testing::ShellHarness harness_{testing::test_config(), [](shell::Builder& builder) {
                                   builder.plugin(std::make_unique<shell::SqlPlugin>(
                                       "sqlite:default.db", sqlite::app_migrations()));
                                 }};
};

// The nine values must come in the order of the column list. The columns id and ended_at are left
// out, so the database fills in the first and the second stays NULL.
const char* insert_download =
    "INSERT INTO downloads (started_at, state, tenant_id, tenant_name, range_from, range_to, "
    "destination, language, swidoc) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";

TEST_F(SqlPluginTest, BindsPositionallyAndReturnsValuesAsStored) {
  const auto inserted = execute(insert_download, {"2024-01-01T10:00:00+00:00", 2, "5", "Muster AG",
                                                  "2024-01-01", "2024-12-31", "/tmp/x", 1, 255});
  ASSERT_TRUE(inserted.ok) << inserted.value;
  EXPECT_EQ(inserted.value["rowsAffected"], 1);
  // The first row of an empty table gets id 1, which the select below then binds to find it again.
  EXPECT_EQ(inserted.value["lastInsertId"], 1);

  const auto rows = select("SELECT id, tenant_id, tenant_name, swidoc, ended_at FROM downloads WHERE id = $1", {1});
  ASSERT_TRUE(rows.ok) << rows.value;
  ASSERT_EQ(rows.value.size(), 1u);
  EXPECT_EQ(rows.value[0]["tenant_id"], "5");  // a text stays a text
  EXPECT_EQ(rows.value[0]["swidoc"], 255);
  // The insert never set ended_at, and its NULL has to reach the page as a JSON null.
  EXPECT_TRUE(rows.value[0]["ended_at"].is_null());
}

TEST_F(SqlPluginTest, InputInValuesNeverBecomesSql) {
  ASSERT_TRUE(execute(insert_download, {"2024-01-01T10:00:00+00:00", 2, "'); DROP TABLE downloads; --",
                                        "n", "2024-01-01", "2024-12-31", "/tmp", 1, 0}).ok);
  const auto rows = select("SELECT tenant_id FROM downloads");
  ASSERT_TRUE(rows.ok);
  // Spliced into the statement, the leading quote would close the literal and the rest would run
  // as SQL. Reading the same text back shows both that it was stored whole and that the table
  // still exists.
  EXPECT_EQ(rows.value[0]["tenant_id"], "'); DROP TABLE downloads; --");
}

TEST_F(SqlPluginTest, RefusesOtherConnectionsAndBadStatementsAsText) {
  const auto other = harness_.call("plugin:sql|select",
                                   {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}, {"values", {}}});
  EXPECT_FALSE(other.ok);
  EXPECT_TRUE(other.value.is_string());

  // Three ways to fail: a table that does not exist, a placeholder $1 with no value for it, and
  // two statements in one query.
  for (const auto& result : {select("SELECT * FROM nowhere"), select("SELECT $1", nlohmann::json::array()),
                             select("SELECT 1; SELECT 2")}) {
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.value.is_string()) << result.value;
  }
}

TEST_F(SqlPluginTest, AnIdOnceUsedIsNotGivenAgain) {
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(execute(insert_download, {"2024-01-01T10:00:00+00:00", 2, "t", "n", "2024-01-01",
                                          "2024-12-31", "/tmp", 1, 0}).ok);
  }
  // Removes the row with the highest id. SQLite's plain choice, the largest id present plus one,
  // would then give 2 again; the expected 3 holds only if the schema makes used ids count.
  ASSERT_TRUE(execute("DELETE FROM downloads WHERE id = $1", {2}).ok);
  const auto next = execute(insert_download, {"2024-01-02T10:00:00+00:00", 2, "t", "n", "2024-01-01",
                                              "2024-12-31", "/tmp", 1, 0});
  EXPECT_EQ(next.value["lastInsertId"], 3);
}

}  // namespace
}  // namespace quillbay
