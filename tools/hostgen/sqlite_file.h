// A SQLite file written by the generator: tables created from their layouts and rows inserted with
// every value bound.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace hostgen {

struct ColumnDef {
  std::string name;
  std::string type;  // the declared type as the host writes it: "TEXT(50)", "REAL", "BOOLEAN" ...
};

struct TableDef {
  std::string name;
  std::vector<ColumnDef> columns;
};

struct Blob {
  std::string bytes;
};

// A column value; std::monostate is NULL.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string, Blob>;

// A row as (column, value) pairs; columns that a row does not name stay NULL.
using SqlRow = std::vector<std::pair<std::string, SqlValue>>;

// "CREATE TABLE" text of the layout, names quoted.
std::string CreateTableSql(const TableDef& table);

class SqliteFile {
 public:
  // Creates the file afresh (an existing file is replaced). Throws std::runtime_error on failure.
  explicit SqliteFile(const std::filesystem::path& file);
  ~SqliteFile();
  SqliteFile(const SqliteFile&) = delete;
  SqliteFile& operator=(const SqliteFile&) = delete;

  void Execute(std::string_view sql);
  void CreateTable(const TableDef& table);
  void Insert(std::string_view table, const SqlRow& row);

 private:
  sqlite3* db_ = nullptr;
  std::string file_;
};

}  // namespace hostgen
