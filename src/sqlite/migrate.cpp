#include <openssl/evp.h>
#include <sqlite3.h>

#include <chrono>
#include <set>

#include "sqlite/schema.h"

namespace quillbay::sqlite {
namespace {

// Our own record of the migrations applied to a file.
constexpr std::string_view create_record = R"sql(
CREATE TABLE IF NOT EXISTS _migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
))sql";

Blob checksum(const std::string& sql) {
  // Sized for the largest digest OpenSSL has, then cut to the length written, 48 bytes for
  // SHA-384.
  Blob digest(EVP_MAX_MD_SIZE);
  unsigned int size = 0;
  EVP_Digest(sql.data(), sql.size(), digest.data(), &size, EVP_sha384(), nullptr);
  digest.resize(size);
  return digest;
}

std::set<std::int64_t> applied_versions(Connection& connection) {
  std::set<std::int64_t> versions;
  for (const Row& row : connection.select("SELECT version FROM _migrations WHERE success = 1")) {
    const auto* version = std::get_if<std::int64_t>(&row.at(0));
    if (!version) {
      throw Error(SQLITE_MISMATCH,
                  "the database's record of applied migrations holds a version that is not an "
                  "integer but " +
                      std::string(type_name(row.at(0))));
    }
    versions.insert(*version);
  }
  return versions;
}

}  // namespace

void apply_migrations(Connection& connection, const std::vector<Migration>& migrations) {
  connection.execute_script(create_record);
  const auto applied = applied_versions(connection);
  for (const Migration& migration : migrations) {
    // The version alone decides: changing the sql of a migration already recorded has no effect on
    // that file.
    if (applied.contains(migration.version)) continue;
    const auto started = std::chrono::steady_clock::now();
    transaction(connection, [&] {
      // This runs inside an open transaction, so the text must not contain a BEGIN of its own.
      connection.execute_script(migration.sql);
      // Taken before the insert, which has to store it, so the time covers the wait for the
      // transaction and the migration itself, in nanoseconds.
      const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::steady_clock::now() - started);
      connection.execute(
          "INSERT INTO _migrations (version, description, success, checksum, execution_time) "
          "VALUES (?, ?, 1, ?, ?)",
          {migration.version, migration.description, checksum(migration.sql),
           static_cast<std::int64_t>(elapsed.count())});
    });
  }
}

std::unique_ptr<Connection> open_and_migrate(const std::filesystem::path& file,
                                             const std::vector<Migration>& migrations) {
  std::filesystem::create_directories(file.parent_path());
  // An empty file is what a start that ended before its first write leaves.
  const bool is_new = !std::filesystem::exists(file) || std::filesystem::file_size(file) == 0;
  auto connection = std::make_unique<Connection>(file);
  if (is_new) connection->execute_script("PRAGMA journal_mode = WAL");
  // With write-ahead logging a commit need not reach the disk at once: a
  // power cut may lose the last commits but never corrupts the file, and a
  // job's document states are written often (two commits a document).
  const auto mode = connection->select("PRAGMA journal_mode");
  const auto* mode_name = mode.empty() ? nullptr : std::get_if<std::string>(&mode.front().at(0));
  if (mode_name && *mode_name == "wal") {
    connection->execute_script("PRAGMA synchronous = NORMAL");
  }
  apply_migrations(*connection, migrations);
  return connection;
}

}  // namespace quillbay::sqlite
