#include "domain/row_codec.h"

#include <gtest/gtest.h>

#include <memory>

#include "domain/decode_error.h"
#include "sqlite/schema.h"

namespace quillbay::domain {
namespace {

using namespace std::chrono;
using sqlite::Row;
using sqlite::Value;
using testing::decode_error;

std::string insert_text(std::string_view table, const auto& columns, std::string_view extra) {
  std::string names, marks;
  for (const auto& column : columns) {
    names += std::string(column.name) + ", ";
    marks += "?, ";
  }
  return "INSERT INTO " + std::string(table) + " (" + names + std::string(extra) + ") VALUES (" +
         marks + "?, ?)";
}

// The column names are held through a shared pointer to a constant list, the form in which `Row`
// takes them.
Row row(std::vector<std::string> columns, std::vector<Value> values) {
  return Row(std::make_shared<const std::vector<std::string>>(std::move(columns)),
             std::move(values));
}

using Changes = std::vector<std::pair<std::string, Value>>;

// The values that the record's row mapping writes, in its order.
template <class Record>
std::vector<Value> mapped_values(const auto& columns, const Record& record) {
  std::vector<Value> values;
  for (const auto& column : columns) values.push_back(column.value(record));
  return values;
}

// A row of the record's columns holding `values`, some replaced by `changes`.
Row changed_row(const auto& mapping, std::vector<Value> values, const Changes& changes) {
  std::vector<std::string> columns;
  for (const auto& column : mapping) columns.emplace_back(column.name);
  for (const auto& [column, value] : changes) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (columns[i] == column) values[i] = value;
    }
  }
  return row(std::move(columns), std::move(values));
}

Row document_row(const Changes& changes) {
  return changed_row(
      document_columns,
      {std::string("u"), std::int64_t{1}, std::string("2024-01-31"), std::string("f"),
       std::string("r"), std::string("n"), nullptr, nullptr, nullptr},
      changes);
}

Row config_row(const Changes& changes) {
  return changed_row(
      download_config_columns,
      {std::int64_t{2}, std::string("t"), std::string("n"), std::string("2024-01-01"),
       std::string("2024-01-31"), std::string("/out"), std::int64_t{0}},
      changes);
}

TEST(DocumentRow, ReadsBackWhatWasInserted) {
  // The application's own schema, as a new database gets it.
  sqlite::Connection db(":memory:");
  sqlite::apply_migrations(db, sqlite::app_migrations());
  const Document full{.uuid = "6f9619ff-8b86-4d11-b42d-00c04fc964ff",
                      .kind = DocumentKind::SupplierCreditNote,
                      .date = year(2024) / February / 29,
                      .file_name = "2024-02-29 Gutschrift 17",
                      .remote_id = "9876",
                      .number = "17",
                      .receiver = "Müller & Söhne",
                      .amount = 19.99,
                      .currency = "EUR"};
  const Document bare{.uuid = "second",
                      .kind = DocumentKind::Journal,
                      .date = year(2023) / December / 31,
                      .file_name = "j",
                      .remote_id = "r",
                      .number = "1, 2",
                      .receiver = std::nullopt,
                      .amount = std::nullopt,
                      .currency = std::nullopt};
  const std::string insert = insert_text("documents", document_columns, "download_id, state");
  for (const Document& document : {full, bare}) {
    std::vector<Value> values = mapped_values(document_columns, document);
    values.emplace_back(std::int64_t{7});
    values.emplace_back(to_sql_value(ProcessState::Pending));
    db.execute(insert, values);
  }

  const auto rows = db.select("SELECT * FROM documents ORDER BY rowid");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(document_from_row(rows[0]), full);
  EXPECT_EQ(document_from_row(rows[1]), bare);
  // Stored as the table's types say: text date, integer kind, real amount.
  const auto stored = db.select(
      "SELECT typeof(date), typeof(kind), typeof(amount), kind FROM documents ORDER BY rowid");
  EXPECT_EQ(stored[0].values(), (std::vector<Value>{std::string("text"), std::string("integer"),
                                                    std::string("real"), std::int64_t{4}}));
  EXPECT_EQ(stored[1].at(2), Value(std::string("null")));
}

TEST(DownloadConfigRow, ReadsBackWhatWasInserted) {
  sqlite::Connection db(":memory:");
  sqlite::apply_migrations(db, sqlite::app_migrations());
  const DownloadConfig config{.language = Language::Italian,
                              .tenant_id = "t-1",
                              .tenant_name = "Muster AG, Zürich",
                              .range_from = year(2024) / January / 1,
                              .range_to = year(2024) / December / 31,
                              .destination = "/data/out",
                              .swidoc = SwidocMode::Unlimited};
  std::vector<Value> values = mapped_values(download_config_columns, config);
  values.emplace_back(std::string("2025-03-04T09:15:27.123+00:00"));
  values.emplace_back(to_sql_value(ProcessState::Running));
  const auto result =
      db.execute(insert_text("downloads", download_config_columns, "started_at, state"), values);
  const auto rows = db.select("SELECT * FROM downloads WHERE id = ? ", {result.last_insert_id});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(download_config_from_row(rows[0]), config);
}

TEST(DocumentRow, NamesTheFirstColumnThatDoesNotRead) {
  struct Case {
    Changes changes;
    std::string error;
  };
  const Case cases[] = {
      {{{"kind", std::int64_t{9}}},
       R"(error occurred while decoding column "kind": invalid value 9 for enum DocumentKind)"},
      {{{"kind", std::int64_t{0}}},
       R"(error occurred while decoding column "kind": invalid value 0 for enum DocumentKind)"},
      {{{"kind", std::int64_t{256}}},
       R"(error occurred while decoding column "kind": out of range integral type conversion attempted)"},
      {{{"kind", std::int64_t{-1}}},
       R"(error occurred while decoding column "kind": out of range integral type conversion attempted)"},
      {{{"kind", std::string("1")}},
       R"(error occurred while decoding column "kind": mismatched types; DocumentKind (as SQL type INTEGER) is not compatible with SQL type TEXT)"},
      {{{"kind", 1.0}},
       R"(error occurred while decoding column "kind": mismatched types; DocumentKind (as SQL type INTEGER) is not compatible with SQL type REAL)"},
      {{{"kind", nullptr}},
       R"(error occurred while decoding column "kind": mismatched types; DocumentKind (as SQL type INTEGER) is not compatible with SQL type NULL)"},
      {{{"date", std::string("2024-02-30")}},
       R"(error occurred while decoding column "date": input is out of range)"},
      {{{"uuid", nullptr}},
       R"(error occurred while decoding column "uuid": mismatched types; std::string (as SQL type TEXT) is not compatible with SQL type NULL)"},
      {{{"number", std::int64_t{17}}},
       R"(error occurred while decoding column "number": mismatched types; std::string (as SQL type TEXT) is not compatible with SQL type INTEGER)"},
      {{{"amount", std::string("12")}},
       R"(error occurred while decoding column "amount": mismatched types; double (as SQL type REAL) is not compatible with SQL type TEXT)"},
      {{{"receiver", sqlite::Blob{1}}},
       R"(error occurred while decoding column "receiver": mismatched types; std::string (as SQL type TEXT) is not compatible with SQL type BLOB)"},
      // Columns are read in order: the first bad one is reported.
      {{{"currency", std::int64_t{1}}, {"date", std::string("x")}, {"kind", std::int64_t{9}}},
       R"(error occurred while decoding column "kind": invalid value 9 for enum DocumentKind)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(decode_error([&] { document_from_row(document_row(c.changes)); }), c.error);
  }

  EXPECT_EQ(document_from_row(document_row({{"amount", std::int64_t{12}}})).amount, 12.0);
  EXPECT_THROW(document_from_row(row({"uuid", "kind"}, {std::string("u"), std::int64_t{1}})),
               sqlite::Error);
}

TEST(DownloadConfigRow, NamesTheFirstColumnThatDoesNotRead) {
  struct Case {
    Changes changes;
    std::string error;
  };
  const Case cases[] = {
      {{{"swidoc", std::int64_t{255}}}, "<no error>"},
      {{{"swidoc", std::int64_t{256}}},
       R"(error occurred while decoding column "swidoc": out of range integral type conversion attempted)"},
      {{{"swidoc", std::int64_t{7}}},
       R"(error occurred while decoding column "swidoc": invalid value 7 for enum SwidocMode)"},
      {{{"swidoc", std::string("5")}},
       R"(error occurred while decoding column "swidoc": mismatched types; SwidocMode (as SQL type INTEGER) is not compatible with SQL type TEXT)"},
      {{{"language", std::int64_t{0}}},
       R"(error occurred while decoding column "language": invalid value 0 for enum Language)"},
      {{{"range_to", std::string("2024-1-31")}},
       R"(error occurred while decoding column "range_to": input contains invalid characters)"},
      {{{"tenant_name", std::int64_t{3}}, {"swidoc", std::int64_t{7}}},
       R"(error occurred while decoding column "tenant_name": mismatched types; std::string (as SQL type TEXT) is not compatible with SQL type INTEGER)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(decode_error([&] { download_config_from_row(config_row(c.changes)); }), c.error);
  }
  EXPECT_EQ(download_config_from_row(config_row({{"swidoc", std::int64_t{255}}})).swidoc,
            SwidocMode::Unlimited);
}

}  // namespace
}  // namespace quillbay::domain
