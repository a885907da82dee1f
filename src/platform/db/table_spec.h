// A table's layout as data: its name and its columns with their declared types, from which the
// CREATE TABLE statement is written. Every table the system or its tools declare in code is written
// this way, so that a layout is spelled once and its statement always has one form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::db {

struct ColumnSpec {
  std::string name;
  std::string type;  // the declared type as written: "TEXT(50)", "REAL", "INTEGER PRIMARY KEY" ...
};

struct TableSpec {
  std::string name;
  std::vector<ColumnSpec> columns;
};

// "CREATE TABLE "<table>" ("<column>" <type>, ...)", every name quoted; with a schema the table is
// named "<schema>"."<table>". The text is what SQLite keeps in sqlite_master.
std::string CreateTableSql(const TableSpec& table, std::string_view schema = {});

}  // namespace platform::db
