// The page's SQL access on the preloaded connection: what it reads and
// deletes, and what it may not do to the connection the core shares.
#include "shell/plugins/sql_plugin.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <fstream>
#include <future>

#include "shell/plugins/log_plugin.h"
#include "sqlite/schema.h"
#include "support/shell_harness.h"

namespace quillbay {
namespace {

class SqlPluginTest : public ::testing::Test {
 protected:
  // Goes through the plugin's command as a page's call does, and so is subject to its
  // restrictions; core() below reaches the same database without them.
  testing::CallResult select(const std::string& query,
                             nlohmann::json values = nlohmann::json::array()) {
    return harness_.call("plugin:sql|select",
                         {{"db", "sqlite:default.db"}, {"query", query}, {"values", values}});
  }
  testing::CallResult execute(const std::string& query,
                              nlohmann::json values = nlohmann::json::array()) {
    return harness_.call("plugin:sql|execute",
                         {{"db", "sqlite:default.db"}, {"query", query}, {"values", values}});
  }

  // The very database object the plugin serves, so what a test writes here is at once visible to
  // select(), and what the page did can be checked from the core's side.
  sqlite::Database& core() {
    return *harness_.app().find_plugin<shell::SqlPlugin>()->database("sqlite:default.db");
  }
  // Lets a test open a second, independent connection to the same file.
  std::filesystem::path file() const {
    return home_.path() / "config/app.quillbay.desktop/default.db";
  }
  // The table name is joined into the SQL as it is, so pass fixed names only. The count comes back
  // as an integer value; std::get would throw on another type.
  std::int64_t count_of(const std::string& table) {
    return std::get<std::int64_t>(core().select("SELECT count(*) FROM " + table)[0].at(0));
  }

  // Declared before the harness, which opens its database in this home and must be gone before the
  // home is.
  testing::IsolatedHome home_;
  testing::ShellHarness harness_{testing::test_config(), [](shell::Builder& builder) {
                                   builder.plugin(std::make_unique<shell::SqlPlugin>(
                                       "sqlite:default.db", sqlite::app_migrations()));
                                 }};
};

// The records the page makes of an answer: one object per row keyed by
// column name, a name given twice in its first place with the later value.
nlohmann::ordered_json records(const nlohmann::json& answer) {
  // The ordered JSON type keeps keys in the order they were added, here the column order; the
  // plain type would sort them.
  auto records = nlohmann::ordered_json::array();
  for (const auto& row : answer.at("rows")) {
    auto record = nlohmann::ordered_json::object();
    for (std::size_t i = 0; i < row.size(); ++i) {
      // Assigning to a key that exists replaces its value in place: columns a, b, a with the row
      // 1, 2, 3 give {"a":3,"b":2}.
      record[answer.at("columns").at(i).get<std::string>()] = row.at(i);
    }
    records.push_back(std::move(record));
  }
  return records;
}

// The nine placeholders follow the order of the values in job(), so the two must change together.
// ended_at is left out and therefore reads back as null.
const char* insert_download =
    "INSERT INTO downloads (started_at, state, tenant_id, tenant_name, range_from, range_to, "
    "destination, language, swidoc) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9)";

// A job as the core records it (the page only reads and deletes).
std::vector<sqlite::Value> job(std::string tenant_id, std::int64_t swidoc = 0) {
  // The types are spelled out so that each value takes the intended alternative of the variant,
  // text or 64-bit integer.
  return {std::string("2024-01-01T10:00:00+00:00"),
          std::int64_t{2},
          std::move(tenant_id),
          std::string("Muster AG"),
          std::string("2024-01-01"),
          std::string("2024-12-31"),
          std::string("/tmp/x"),
          std::int64_t{1},
          swidoc};
}

TEST_F(SqlPluginTest, BindsPositionallyAndReturnsValuesAsStored) {
  // Inserted through the core, since the page itself may not insert. In a new database the first
  // row gets id 1, which the query below relies on.
  const auto inserted = core().execute(insert_download, job("5", 255));
  EXPECT_EQ(inserted.rows_affected, 1);
  EXPECT_EQ(inserted.last_insert_id, 1);

  // The braced {1} becomes the JSON array [1], whose first element is bound to $1.
  const auto rows = select(
      "SELECT id, tenant_id, tenant_name, swidoc, ended_at FROM downloads WHERE id = $1", {1});
  ASSERT_TRUE(rows.ok) << rows.value;
  const auto read = records(rows.value);
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0]["tenant_id"], "5");  // a text stays a text
  EXPECT_EQ(read[0]["swidoc"], 255);
  EXPECT_TRUE(read[0]["ended_at"].is_null());
  // The page receives the names once, in the statement's column order.
  EXPECT_EQ(rows.text, R"({"columns":["id","tenant_id","tenant_name","swidoc","ended_at"],)"
                       R"("rows":[[1,"5","Muster AG",255,null]]})");
}

// The page's text of each stored type, and of names and text that need
// escapes: non-UTF-8 sequences reach the page replaced by U+FFFD, as the
// JSON library replaces them (a sequence cut short once, an overlong form,
// a surrogate or a code point past U+10FFFF once for each of its bytes).
TEST_F(SqlPluginTest, TheAnswersTextKeepsItsShapeKeyOrderAndValueTypes) {
  // U+FFFD in UTF-8.
  const std::string replaced = "\xef\xbf\xbd";
  struct Case {
    const char* query;
    std::string text;
  };
  // Some expectations are less obvious. A result without rows has no column names either. 9e999
  // overflows to infinity, for which JSON has no number, so it reads as null, while 1.0 keeps its
  // fraction to stay a real. A blob becomes an array of its bytes: x'00ff10' gives [0,255,16]. In
  // x'e28241' the sequence cut short is replaced once and the following A survives.
  const std::vector<Case> cases = {
      {"SELECT 1 WHERE 0", R"({"columns":[],"rows":[]})"},
      {"SELECT 1 AS n UNION ALL SELECT 2", R"({"columns":["n"],"rows":[[1],[2]]})"},
      {"SELECT NULL AS n, 0 AS i0, -9223372036854775808 AS imin, 9223372036854775807 AS imax",
       R"({"columns":["n","i0","imin","imax"],)"
       R"("rows":[[null,0,-9223372036854775808,9223372036854775807]]})"},
      {"SELECT 1.5 AS a, 1.0 AS b, -0.0 AS c, 0.1 AS d, 1e300 AS e, 9e999 AS f, -9e999 AS g, "
       "123456789012345678.0 AS h, 1e-7 AS i, 3.0e15 AS j, 1e16 AS k",
       R"({"columns":["a","b","c","d","e","f","g","h","i","j","k"],)"
       R"("rows":[[1.5,1.0,-0.0,0.1,1e+300,null,null,1.2345678901234568e+17,1e-07,3e+15,1e+16]]})"},
      {"SELECT x'' AS e, x'00ff10' AS b", R"({"columns":["e","b"],"rows":[[[],[0,255,16]]]})"},
      // Each row's value has its own type, whatever the column.
      {"SELECT column1 AS v FROM (VALUES (1), ('1'), (1.0), (NULL), (x'01'))",
       R"({"columns":["v"],"rows":[[1],["1"],[1.0],[null],[[1]]]})"},
      // A name given twice is written twice, each with its own value.
      {"SELECT 1 AS a, 2 AS b, 3 AS a", R"({"columns":["a","b","a"],"rows":[[1,2,3]]})"},
      {"SELECT 1 AS \"we\"\"ird\n\\\"", R"({"columns":["we\"ird\n\\"],"rows":[[1]]})"},
      {"SELECT 'plain' AS t, 'Zürich € 😀' AS u, char(34, 92, 47, 8, 9, 10, 12, 13, 1, 31, 127) AS "
       "c",
       "{\"columns\":[\"t\",\"u\",\"c\"],\"rows\":[[\"plain\",\"Zürich € "
       "😀\",\"\\\"\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\"]]}"},
      {"SELECT CAST(x'ff' AS TEXT) AS a, CAST(x'61c3' AS TEXT) AS b, CAST(x'e28241' AS TEXT) AS c, "
       "CAST(x'c0af' AS TEXT) AS d, CAST(x'eda080' AS TEXT) AS e, CAST(x'f4908080' AS TEXT) AS f, "
       "CAST(x'610062' AS TEXT) AS g, CAST(x'80bf' AS TEXT) AS h",
       R"({"columns":["a","b","c","d","e","f","g","h"],"rows":[[")" + replaced + R"(","a)" +
           replaced + R"(",")" + replaced + R"(A",")" + replaced + replaced + R"(",")" + replaced +
           replaced + replaced + R"(",")" + replaced + replaced + replaced + replaced +
           R"(","a\u0000b",")" + replaced + replaced + R"("]]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const auto rows = select(c.query);
    ASSERT_TRUE(rows.ok) << rows.value;
    // The raw text is compared, because parsing it would hide the spelling of numbers, the key
    // order and a name written twice.
    EXPECT_EQ(rows.text, c.text);
  }
}

// Text at the edges of UTF-8, well-formed or not, reads as the JSON library
// writes the same bytes as a value.
TEST_F(SqlPluginTest, TextAtTheEdgesOfUtf8ReadsAsTheJsonLibraryWritesIt) {
  const std::vector<std::string> texts = {
      "", "\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
      "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf",
      // Overlong, surrogate, past U+10FFFF, cut short, stray continuation, bad lead.
      "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xf0\x8f\xbf\xbf", "\xf4\x90\x80\x80",
      "\xf5\x80\x80\x80", "\xe2\x82", "a\xf0\x9f\x98", "\xbf", "\xfe\xff", "x\xc3(y", "\xe2(\xa1",
      // An escape next to multi-byte text.
      "\xc3\xbc\"\xc3\xbc", "\xc3\xbc\n"};
  for (const std::string& text : texts) {
    // Written as a hex literal, the text keeps the query plain ASCII, and the odd bytes come into
    // being only inside SQLite, where the cast takes them over unchanged. The byte c3 becomes the
    // digits "c3"; an empty text becomes x''.
    std::string hex;
    for (const char c : text) {
      static constexpr char digits[] = "0123456789abcdef";
      // char may be signed, and a byte from 0x80 up would then give a negative index into the
      // digits.
      const auto byte = static_cast<unsigned char>(c);
      hex += {digits[byte >> 4], digits[byte & 15]};
    }
    SCOPED_TRACE(hex);
    const auto rows = select("SELECT CAST(x'" + hex + "' AS TEXT) AS t");
    ASSERT_TRUE(rows.ok) << rows.value;
    // The expected text comes from the library itself: compact, with non-ASCII characters left as
    // they are, and with invalid bytes replaced instead of throwing.
    EXPECT_EQ(rows.text, R"({"columns":["t"],"rows":[[)" +
                             shell::Outgoing(text).dump(-1, ' ', false,
                                                        shell::Outgoing::error_handler_t::replace) +
                             "]]}");
  }
}

TEST_F(SqlPluginTest, InputInValuesNeverBecomesSql) {
  core().execute(insert_download, job("x"));
  // The first value would end the statement and drop the table if it were pasted into the SQL.
  // Bound as a value it is merely a tenant id that matches nothing, so just the row with "x" comes
  // back.
  const auto rows = select("SELECT id FROM downloads WHERE tenant_id = $1 OR tenant_id = $2",
                           {"'); DROP TABLE downloads; --", "x"});
  ASSERT_TRUE(rows.ok) << rows.value;
  EXPECT_EQ(rows.value, nlohmann::json::parse(R"({"columns":["id"],"rows":[[1]]})"));
  EXPECT_EQ(count_of("downloads"), 1);
}

TEST_F(SqlPluginTest, RefusesOtherConnectionsAndBadStatementsAsText) {
  // Only the preloaded connection can be named; another name is refused even for a harmless query.
  const auto other = harness_.call(
      "plugin:sql|select", {{"db", "sqlite:other.db"}, {"query", "SELECT 1"}, {"values", {}}});
  EXPECT_FALSE(other.ok);
  EXPECT_TRUE(other.value.is_string());

  // Three kinds of bad statement: an unknown table, a placeholder with no value to bind, and two
  // statements in one call. The page gets each error as a plain string.
  for (const auto& result :
       {select("SELECT * FROM nowhere"), select("SELECT $1", nlohmann::json::array()),
        select("SELECT 1; SELECT 2")}) {
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.value.is_string()) << result.value;
  }
}

TEST_F(SqlPluginTest, AnIdOnceUsedIsNotGivenAgain) {
  for (int i = 0; i < 2; ++i) core().execute(insert_download, job("t"));
  // Deletes the newest row. Without AUTOINCREMENT SQLite would take the largest remaining id plus
  // one and give 2 again; here the next id has to be 3.
  ASSERT_TRUE(execute("DELETE FROM downloads WHERE id = $1", {2}).ok);
  EXPECT_EQ(core().execute(insert_download, job("t")).last_insert_id, 3);
}

// A job of the core's with documents and messages, as the engine writes them.
void record_job(sqlite::Database& db, int documents, int messages_per_document) {
  // Everything is written in one transaction, so that even a hundred thousand documents cost a
  // single commit.
  db.with([&](sqlite::Connection& connection) {
    sqlite::transaction(connection, [&] {
      // The rows below name download 1 outright, so this helper needs a database in which no
      // download was ever inserted, and can run once per test.
      connection.execute(insert_download, job("t"));
      for (int i = 0; i < documents; ++i) {
        // The large base keeps the last group at twelve digits and makes each uuid different: i =
        // 1 ends in 100000000001.
        const std::string uuid = "3f6c2a9e-0d4b-4e8a-9c1f-" + std::to_string(100'000'000'000 + i);
        connection.execute(
            "INSERT INTO documents (uuid, download_id, kind, date, remote_id, file_name, number, "
            "receiver, amount, currency, started_at, ended_at, state) "
            "VALUES (?, 1, 1, '2025-03-14', ?, ?, ?, ?, 1234.5, 'CHF', "
            "'2025-03-14T09:15:02.123456789+00:00', '2025-03-14T09:15:04.987654321+00:00', 2)",
            {uuid, "8d0e4c1b-77aa-4f0e-b1a2-" + std::to_string(200'000'000'000 + i),
             "2025-03-14 Rechnung RE-2025-" + std::to_string(i) +
                 " Gartenbau und Landschaftspflege Muster GmbH.pdf",
             "RE-2025-" + std::to_string(i), std::string("Gartenbau und Landschaftspflege GmbH")});
        // Messages are tied to their document by its uuid, which makes documents *
        // messages_per_document of them in all.
        for (int m = 0; m < messages_per_document; ++m) {
          connection.execute(
              "INSERT INTO messages (download_id, document_uuid, instant, severity, code) "
              "VALUES (1, ?, '2025-03-14T09:15:04.987654321+00:00', 1, 'swidoc/upload-failed')",
              {uuid});
        }
      }
    });
  });
}

TEST_F(SqlPluginTest, ThePagesOwnStatementsRunAsSent) {
  // Two documents with one message each, hence the two rows expected of both tables below.
  record_job(core(), 2, 1);
  struct Case {
    const char* command;
    const char* statement;
    nlohmann::json values;
    std::size_t rows;            // select
    std::int64_t rows_affected;  // execute
  };
  // The order matters: the selects run while the rows are still there, the deletes by job then
  // empty the three tables, and so the last three deletes succeed with 0 rows affected.
  const std::vector<Case> cases = {
      {"select", "SELECT * FROM downloads ORDER BY started_at DESC", nlohmann::json::array(), 1, 0},
      {"select", "SELECT * FROM downloads WHERE id = ?", {1}, 1, 0},
      {"select", "SELECT * FROM documents WHERE download_id = ? ORDER BY date DESC", {1}, 2, 0},
      {"select", "SELECT * FROM messages WHERE download_id = ? ORDER BY instant DESC", {1}, 2, 0},
      {"execute", "DELETE FROM documents WHERE download_id = ?", {1}, 0, 2},
      {"execute", "DELETE FROM messages WHERE download_id = ?", {1}, 0, 2},
      {"execute", "DELETE FROM downloads WHERE id = ?", {1}, 0, 1},
      {"execute", "DELETE FROM documents", nlohmann::json::array(), 0, 0},
      {"execute", "DELETE FROM messages", nlohmann::json::array(), 0, 0},
      {"execute", "DELETE FROM downloads", nlohmann::json::array(), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.statement);
    // Compared as a string, since == on two char pointers would compare addresses.
    const bool is_select = std::string(c.command) == "select";
    const auto result = is_select ? select(c.statement, c.values) : execute(c.statement, c.values);
    ASSERT_TRUE(result.ok) << result.value;
    if (is_select) {
      EXPECT_EQ(result.value.at("rows").size(), c.rows);
    } else {
      // A delete reports 0 as the last id, although record_job has inserted rows into the same
      // database before.
      EXPECT_EQ(result.value,
                (nlohmann::json{{"rowsAffected", c.rows_affected}, {"lastInsertId", 0}}));
    }
  }
}

// Lists each table, index and other object as type:name, sorted by name, for example
// "table:downloads ", so that two states of the schema can be compared as one string.
std::string schema_of(sqlite::Database& db) {
  std::string names;
  for (const auto& row : db.select("SELECT type, name FROM sqlite_master ORDER BY name")) {
    names += std::get<std::string>(row.at(0)) + ":" + std::get<std::string>(row.at(1)) + " ";
  }
  return names;
}

TEST_F(SqlPluginTest, WhatThePageMayNotDoIsRefusedAndChangesNothing) {
  // Leaves a row in each table, so that the counts at the end can tell whether something was
  // emptied.
  record_job(core(), 1, 1);
  const std::string before = schema_of(core());
  const std::string attached = (home_.path() / "attached.db").string();
  const std::string copy = (home_.path() / "copy.db").string();
  const std::vector<std::string> statements = {
      "BEGIN",
      "BEGIN IMMEDIATE",
      "SAVEPOINT s",
      "COMMIT",
      "ATTACH DATABASE '" + attached + "' AS other",
      "DETACH DATABASE main",
      "VACUUM",
      "VACUUM INTO '" + copy + "'",
      "DROP TABLE downloads",
      "DROP INDEX ix_documents_download_id",
      "CREATE TABLE other (x)",
      "CREATE TEMP TABLE other (x)",
      "CREATE INDEX other ON downloads (state)",
      "CREATE TRIGGER other AFTER DELETE ON downloads BEGIN SELECT 1; END",
      "CREATE VIEW other AS SELECT 1",
      "CREATE VIRTUAL TABLE other USING fts5(x)",
      "ALTER TABLE downloads ADD COLUMN other",
      "REINDEX ix_documents_download_id",
      "ANALYZE",
      "PRAGMA writable_schema = 1",
      "PRAGMA journal_mode = DELETE",
      "PRAGMA table_info(downloads)",
      "INSERT INTO messages (download_id, document_uuid, instant, severity, code) "
      "VALUES (1, 'u', 'i', 0, 'c')",
      "UPDATE downloads SET state = 0",
      "DELETE FROM _migrations",
      "DELETE FROM sqlite_sequence",
      "SELECT load_extension('/nonexistent/library.so')",
      "SELECT fts3_tokenizer('simple')",
  };
  for (const auto& statement : statements) {
    // Each statement is sent by both commands, so that one refused as an execute cannot get
    // through as a select.
    for (const auto& result : {execute(statement), select(statement)}) {
      SCOPED_TRACE(statement);
      EXPECT_FALSE(result.ok);
      // Asserted first, because get<std::string>() below would throw on another type.
      ASSERT_TRUE(result.value.is_string()) << result.value;
      // The prefix shows that the permission check refused the statement. A COMMIT with no open
      // transaction, for one, would fail anyway, but with SQLite's own text.
      EXPECT_NE(result.value.get<std::string>().find("not permitted: "), std::string::npos)
          << result.value;
    }
  }
  // The errors alone do not prove that nothing happened, so the state is read back through the
  // core's side.
  EXPECT_EQ(schema_of(core()), before);
  EXPECT_EQ(std::get<std::string>(core().select("PRAGMA journal_mode")[0].at(0)), "wal");
  EXPECT_EQ(std::get<std::int64_t>(core().select("PRAGMA writable_schema")[0].at(0)), 0);
  // One row means the main database alone: an attached file would add another.
  EXPECT_EQ(core().select("PRAGMA database_list").size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(attached));
  EXPECT_FALSE(std::filesystem::exists(copy));
  for (const char* table : {"downloads", "documents", "messages", "_migrations"}) {
    EXPECT_GT(count_of(table), 0) << table;
  }
}

TEST_F(SqlPluginTest, ThePageCannotHoldTheCoresWritesInATransaction) {
  // Were this accepted, the core's next insert would become part of the page's open transaction.
  EXPECT_FALSE(execute("BEGIN").ok);
  core().execute(insert_download, job("t"));
  // A separate connection sees committed data only. It would count 0 if the insert were still
  // waiting in a transaction.
  sqlite::Connection other(file());
  EXPECT_EQ(std::get<std::int64_t>(other.select("SELECT count(*) FROM downloads")[0].at(0)), 1);
  // The core's own transactions still begin.
  core().with([&](sqlite::Connection& connection) {
    // SQLite cannot begin a transaction inside another, so this would fail if one had been left
    // open.
    sqlite::transaction(connection, [&] { connection.execute(insert_download, job("u")); });
  });
  EXPECT_EQ(count_of("downloads"), 2);
}

TEST_F(SqlPluginTest, AResultTooLargeIsRefusedWithAClearText) {
  // The first query exceeds the cap with a single value of 500,000,000 bytes. The second has no
  // large value, but its 3,000 rows of 100,000 bytes add up to 300,000,000, above the 268,435,456
  // bytes of 256 MiB, so the cap must hold for the sum as well.
  for (const char* query :
       {"SELECT zeroblob(500000000)",
        "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 3000) "
        "SELECT zeroblob(100000) FROM r"}) {
    SCOPED_TRACE(query);
    const auto result = select(query);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.value, "error returned from database: the result is larger than 256 MiB");
  }
}

TEST_F(SqlPluginTest, ARunawayStatementIsStoppedAndTheNextCallIsAnswered) {
  // The recursion has no LIMIT and the count would come only at its end, so no row is ever
  // produced and nothing but the time limit can stop it.
  const auto result = select(
      "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.value,
            "error returned from database: the statement ran longer than 5000 ms and was stopped");
  // The same connection must still work after the interruption; the table of the new database is
  // empty, hence 0.
  EXPECT_EQ(select("SELECT count(*) AS n FROM downloads").value,
            nlohmann::json::parse(R"({"columns":["n"],"rows":[[0]]})"));
}

TEST_F(SqlPluginTest, TheDocumentsOfAJobOfAHundredThousandDocumentsLoad) {
  // Makes 100,000 documents and as many messages. Each select then has to sort and return all its
  // rows within the time and size limits that the tests above run into.
  record_job(core(), 100'000, 1);
  for (const char* query : {"SELECT * FROM documents WHERE download_id = ? ORDER BY date DESC",
                            "SELECT * FROM messages WHERE download_id = ? ORDER BY instant DESC"}) {
    SCOPED_TRACE(query);
    const auto rows = select(query, {1});
    ASSERT_TRUE(rows.ok) << rows.value;
    EXPECT_EQ(rows.value.at("rows").size(), 100'000u);
  }
}

// The address space the process holds now, in bytes.
std::size_t address_space() {
  // The first number in statm is the total virtual size in pages, so 50,000 pages of 4,096 bytes
  // make 204,800,000. If the file cannot be read the result is 0.
  std::size_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Answers three selects of 5,000,000 small rows (about 70 MB of text each, under
// the result cap) with no more than 1 GiB of address space beyond what the
// process holds once the application runs. Returns 0 when each was answered
// whole, else the number of the first that was not.
int answer_large_selects_in_little_memory() {
  // Declared before the harness so that the folder outlives the application on return.
  testing::IsolatedHome home;
  testing::ShellHarness harness{testing::test_config(), [](shell::Builder& builder) {
                                  builder.plugin(std::make_unique<shell::SqlPlugin>(
                                      "sqlite:default.db", sqlite::app_migrations()));
                                }};
  const nlohmann::json args = {
      {"db", "sqlite:default.db"},
      {"query",
       "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r LIMIT 5000000) "
       "SELECT n, 'x' AS t FROM r"},
      {"values", nlohmann::json::array()}};
  const auto answered_whole = [&] {
    // The answer may come on another thread. The lambda refers to this local promise, and get()
    // keeps it alive until the value is set.
    std::promise<bool> whole;
    // As the hosts carry it.
    harness.app().handle(shell::Invocation{
        "plugin:sql|select", args, [&](bool ok, shell::Answer answer) {
          // Moving the answer in avoids a second copy of it, which would count against the limit.
          const std::string text = shell::reply_text(ok, std::move(answer));
          // The start and the very last row are compared as text; parsing 5,000,000 rows would
          // need far more memory than the answer itself.
          whole.set_value(
              ok && text.starts_with(R"({"ok":{"columns":["n","t"],"rows":[[1,"x"],[2,"x"],)") &&
              text.ends_with(R"([5000000,"x"]]}})"));
        }});
    return whole.get_future().get();
  };
  // Measured after the application has started, so its own memory is not taken from the 1 GiB.
  // Only the soft limit is lowered; with the hard one left unlimited, the soft one can be raised
  // again at the end.
  rlimit limit{address_space() + (std::size_t{1} << 30), RLIM_INFINITY};
  // 100 cannot be mistaken for the number of a failed call, which is 1 to 3.
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 100;
  int failed = 0;
  // Repeated because memory kept from one answer would add up and show only in a later call. The
  // loop ends at the first failure and keeps its number.
  for (int call = 1; call <= 3 && !failed; ++call) {
    if (!answered_whole()) failed = call;
  }
  // The application and the folder are taken down without the limit.
  limit.rlim_cur = RLIM_INFINITY;
  setrlimit(RLIMIT_AS, &limit);
  return failed;
}

TEST(SqlPluginMemory, LargeAnswersInARowFitInALimitedAddressSpace) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizers reserve far more address space than any limit here allows";
#endif
  // This style starts the test program afresh for the child instead of going on from a bare fork,
  // so the child inherits no half-held state from other threads. The function returns before _Exit
  // runs, so its application and folder are already destroyed by then; _Exit skips just the
  // process-wide clean-up.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a process of its own, which removes its folder before it ends.
  EXPECT_EXIT(std::_Exit(answer_large_selects_in_little_memory()), ::testing::ExitedWithCode(0),
              "");
}

}  // namespace
}  // namespace quillbay
