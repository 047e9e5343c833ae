// Opening and migrating default.db: fresh files, files of an earlier release,
// files that are not databases, and migrations that fail.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "sqlite/schema.h"
#include "sqlite/support.h"
#include "support/shell_harness.h"

namespace quillbay::sqlite {
namespace {

using quillbay::testing::error_text;

// A space follows each name, the last included, so the expected strings in the tests end with one.
// Indexes are listed beside tables because sqlite_master holds both; SQLite's own entries and the
// migration record are left out.
std::string schema_of(Connection& db) {
  std::string names;
  for (const Row& row : db.select("SELECT name FROM sqlite_master WHERE name NOT LIKE 'sqlite_%' "
                                  "AND name <> '_migrations' "
                                  "ORDER BY name")) {
    names += std::get<std::string>(row.at(0)) + " ";
  }
  return names;
}

// A file that cannot be opened reads as an empty string, so compare the result with a text that is
// not empty.
std::string read_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Runs `body` as a user whom the file modes bind (root is not bound by them):
// in a child process as nobody when the tests run as root. True when it held.
bool holds_as_a_plain_user(const std::filesystem::path& dir, const std::function<bool()>& body) {
  if (::geteuid() != 0) return body();
  constexpr uid_t nobody = 65534;
  // Making nobody the owner lets the child enter the folders, and the owner bits of the modes set
  // by a test then apply to it. The iterator does not yield `dir` itself, which is why it gets a
  // chown of its own afterwards.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    if (::chown(entry.path().c_str(), nobody, nobody) != 0) return false;
  }
  if (::chown(dir.c_str(), nobody, nobody) != 0) return false;
  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: once the user is nobody, the process may no longer change its group.
    // The child leaves through _exit, so it neither goes on with the test run nor removes the
    // folder that the parent still uses.
    const bool held = ::setgid(nobody) == 0 && ::setuid(nobody) == 0 && body();
    ::_exit(held ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // The exit status is what comes back from the child; an expectation that fails inside `body`
  // there would not be recorded in this process. A child ended by a signal counts as not held.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

class MigrationsTest : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  // The "config" folder does not exist yet: opening has to create it, and a test that writes the
  // file itself creates it first. `dir_` must stay declared before this member, which is built
  // from it.
  std::filesystem::path file_ = dir_.path() / "config" / "default.db";
};

TEST_F(MigrationsTest, AFirstStartCreatesThePresentSchemaInWalMode) {
  auto db = open_and_migrate(file_, app_migrations());
  EXPECT_EQ(schema_of(*db),
            "documents downloads ix_documents_download_id ix_messages_download_id messages ");
  EXPECT_EQ(std::get<std::string>(db->select("PRAGMA journal_mode")[0].at(0)), "wal");
  // Ordering by cid gives the columns in the order of the table's definition, so index 2 below is
  // the third column.
  const auto columns = db->select("SELECT name FROM pragma_table_info('messages') ORDER BY cid");
  ASSERT_EQ(columns.size(), 7u);
  EXPECT_EQ(std::get<std::string>(columns[2].at(0)), "document_uuid");
}

// A commit in WAL mode need not wait for the disk (the file stays sound on a
// power cut); a file in rollback-journal mode keeps full syncing, which it
// needs to stay sound.
TEST_F(MigrationsTest, OnlyAWalFileCommitsWithoutWaitingForTheDisk) {
  const auto synchronous = [](Connection& db) {
    return std::get<std::int64_t>(db.select("PRAGMA synchronous")[0].at(0));
  };
  EXPECT_EQ(synchronous(*open_and_migrate(file_, app_migrations())), 1);

  const std::filesystem::path journaled = dir_.path() / "journaled.db";
  {
    // The block closes this connection before the file is opened again. The table makes it an
    // existing database, whose journal mode opening must keep, where a new file is turned to WAL.
    Connection db(journaled);
    db.execute_script("PRAGMA journal_mode = DELETE; CREATE TABLE t (x)");
  }
  auto db = open_and_migrate(journaled, app_migrations());
  EXPECT_EQ(std::get<std::string>(db->select("PRAGMA journal_mode")[0].at(0)), "delete");
  EXPECT_EQ(synchronous(*db), 2);
}

TEST_F(MigrationsTest, AFileOfTheEarlierReleaseLosesItsHistoryAndGetsThePresentTables) {
  {
    // Applying the first migration alone gives a file as the earlier release left it. The block
    // closes it, so the second migration runs on the next opening.
    auto db = open_and_migrate(file_, {app_migrations()[0]});
    db->execute(
        "INSERT INTO downloads (started_at, state, tenant_id, tenant_name, range_from, range_to, "
        "destination, language, swidoc) VALUES ('2023-01-01T00:00:00+00:00', 2, 't', 'n', "
        "'2023-01-01', '2023-12-31', '/x', 1, 0)");
    db->execute(
        "INSERT INTO documents (download_id, id, kind, uuid, number, date, state) "
        "VALUES (1, 1, 1, 'u', 'n', '2023-01-01', 2)");
  }
  auto db = open_and_migrate(file_, app_migrations());
  EXPECT_EQ(std::get<std::int64_t>(db->select("SELECT count(*) FROM downloads")[0].at(0)), 0);
  EXPECT_EQ(
      db->select("SELECT 1 FROM pragma_table_info('documents') WHERE name = 'remote_id'").size(),
      1u);
  // The earlier id is not given again.
  db->execute(
      "INSERT INTO downloads (started_at, state, tenant_id, tenant_name, range_from, range_to, "
      "destination, language, swidoc) VALUES ('2024-01-01T00:00:00+00:00', 1, 't', 'n', "
      "'2024-01-01', '2024-12-31', '/x', 1, 0)");
  // The table was emptied, so the highest id is that of the row just added. It is 2 because the
  // removed download had 1; numbering that began afresh would give 1 here.
  EXPECT_EQ(std::get<std::int64_t>(db->select("SELECT max(id) FROM downloads")[0].at(0)), 2);
}

TEST_F(MigrationsTest, ASecondStartChangesNothing) {
  // The returned connection is a temporary, closed at the end of this statement, so the next line
  // is a real second start.
  open_and_migrate(file_, app_migrations())
      ->execute(
          "INSERT INTO messages (download_id, document_uuid, instant, severity, code) "
          "VALUES (1, 'u', '2024-01-01T00:00:00+00:00', 2, 'download/x')");
  auto db = open_and_migrate(file_, app_migrations());
  EXPECT_EQ(std::get<std::int64_t>(db->select("SELECT count(*) FROM messages")[0].at(0)), 1);
  // One row is recorded for each applied migration; a second start that ran them again or recorded
  // them twice would change the 2.
  EXPECT_EQ(std::get<std::int64_t>(db->select("SELECT count(*) FROM _migrations")[0].at(0)), 2);
}

TEST_F(MigrationsTest, AFileThatIsNotADatabaseIsRefusedAndLeftAsItWas) {
  std::filesystem::create_directories(file_.parent_path());
  // The text must not be empty, since an empty file counts as new, and it is long enough to fill
  // the place of SQLite's 100-byte header without matching it.
  const std::string text(4096, 'x');
  std::ofstream(file_, std::ios::binary) << text;
  EXPECT_THROW(open_and_migrate(file_, app_migrations()), Error);
  EXPECT_EQ(read_bytes(file_), text);
}

TEST_F(MigrationsTest, AFailingMigrationIsRolledBackWhole) {
  open_and_migrate(file_, {app_migrations()[0]});
  // The first two statements succeed and the third fails, so there is finished work to undo: a
  // dropped table to bring back and a new one to remove.
  const Migration broken{2, "journal",
                         "DROP TABLE documents; CREATE TABLE half (x); SELECT * FROM nowhere;"};
  EXPECT_THROW(open_and_migrate(file_, {app_migrations()[0], broken}), Error);
  // A plain connection looks at the file without migrating it. "documents" is there again, "half"
  // is not, and the record still counts one migration.
  Connection db(file_);
  EXPECT_EQ(schema_of(db), "documents downloads messages ");
  EXPECT_EQ(std::get<std::int64_t>(db.select("SELECT count(*) FROM _migrations")[0].at(0)), 1);
}

TEST_F(MigrationsTest, DocumentsOfDifferentJobsCannotShareAUuid) {
  auto db = open_and_migrate(file_, app_migrations());
  // The uuid is fixed and the download id is the parameter, so the second insert differs from the
  // first just in its job and still must fail.
  const char* insert =
      "INSERT INTO documents (uuid, download_id, kind, date, remote_id, file_name, number, state) "
      "VALUES ('same', ?, 1, '2024-01-01', 'r', 'f', 'n', 0)";
  db->execute(insert, {std::int64_t{1}});
  EXPECT_THROW(db->execute(insert, {std::int64_t{2}}), Error);
}

TEST_F(MigrationsTest, AnEmptyFileIsTreatedAsNew) {
  std::filesystem::create_directories(file_.parent_path());
  // Opening the stream for writing and dropping it at once leaves a file of zero bytes.
  std::ofstream{file_};
  auto db = open_and_migrate(file_, app_migrations());
  EXPECT_EQ(std::get<std::string>(db->select("PRAGMA journal_mode")[0].at(0)), "wal");
  EXPECT_EQ(schema_of(*db),
            "documents downloads ix_documents_download_id ix_messages_download_id messages ");
}

TEST_F(MigrationsTest, AMigrationRecordWhoseVersionIsNotAnIntegerSaysSo) {
  struct Case {
    const char* version;
    const char* type;
  };
  for (const Case& c : {Case{"'two'", "TEXT"}, Case{"1.5", "REAL"}, Case{"x'02'", "BLOB"}}) {
    SCOPED_TRACE(c.version);
    // Each case needs a fresh file: the version spoilt by the case before would make the opening
    // below throw before its own update ran. Removing the folder also takes along what SQLite
    // keeps beside the file.
    std::filesystem::remove_all(file_.parent_path());
    open_and_migrate(file_, app_migrations())
        ->execute(std::string("UPDATE _migrations SET version = ") + c.version +
                  " WHERE version = 2");
    EXPECT_EQ(error_text([&] { open_and_migrate(file_, app_migrations()); }),
              std::string("the database's record of applied migrations holds a version that is "
                          "not an integer but ") +
                  c.type);
  }
}

TEST_F(MigrationsTest, AFileThatMayNotBeWrittenIsRefused) {
  open_and_migrate(file_, app_migrations());
  ASSERT_EQ(::chmod(file_.c_str(), 0444), 0);
  EXPECT_TRUE(holds_as_a_plain_user(dir_.path(), [&] {
    // The texts are compared inside the body because, under root, this runs in the child and a
    // single true or false reaches the parent.
    return error_text([&] { open_and_migrate(file_, app_migrations()); }) ==
           "the database file is read-only";
  }));
}

}  // namespace
}  // namespace quillbay::sqlite
