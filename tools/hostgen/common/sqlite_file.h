// A SQLite file written by the generator: tables created from their layouts and rows inserted with
// every value bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/db/table_spec.h"

struct sqlite3;

namespace hostgen {

// Tables are declared with the data layer's layouts; a column's type is declared as the host writes
// it: "TEXT(50)", "REAL", "BOOLEAN" ...
using platform::db::ColumnSpec;
using platform::db::CreateTableSql;
using platform::db::TableSpec;

struct Blob {
  std::string bytes;
};

// A column value; std::monostate is NULL.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// A row as (column, value) pairs; columns that a row does not name stay NULL.
using SqlRow = std::vector<std::pair<std::string, SqlValue>>;

class SqliteFile {
 public:
  // Creates the file afresh (an existing file is replaced). Throws std::runtime_error on failure.
  explicit SqliteFile(const std::filesystem::path& file);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void Execute(std::string_view sql);
  void CreateTable(const TableSpec& table);
  void Insert(std::string_view table, const SqlRow& row);

 private:
  sqlite3* db_ = nullptr;
  std::string file_;
};

}  // namespace hostgen
