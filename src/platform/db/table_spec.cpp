/*
 * Joins a layout's columns into one statement; a column's type goes in unquoted, just as written,
 * because it may carry constraints such as PRIMARY KEY.
 */
#include "platform/db/table_spec.h"

#include "platform/db/connection.h"

namespace platform::db {

std::string CreateTableSql(const TableSpec& table, std::string_view schema) {
  std::string sql = "CREATE TABLE ";
  if (!schema.empty()) sql += QuoteIdentifier(schema) + ".";
  sql += QuoteIdentifier(table.name) + " (";
  for (size_t i = 0; i < table.columns.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += QuoteIdentifier(table.columns[i].name) + " " + table.columns[i].type;
  }
  return sql + ")";
}

}  // namespace platform::db
