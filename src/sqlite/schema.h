#pragma once
// The local database's schema: its migrations and how they are applied.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "sqlite/database.h"

namespace quillbay::sqlite {

struct Migration {
  std::int64_t version;
  std::string description;
  std::string sql;
};

// The two migrations of default.db, in order.
const std::vector<Migration>& app_migrations();

// Applies, in increasing version order, each migration not yet recorded;
// each runs in one transaction together with its record.
void apply_migrations(Connection& connection, const std::vector<Migration>& migrations);

// Opens (creating folder and file when missing) and migrates the database.
// A file that it creates is set to write-ahead logging.
std::unique_ptr<Connection> open_and_migrate(const std::filesystem::path& file,
                                             const std::vector<Migration>& migrations);

}  // namespace quillbay::sqlite
