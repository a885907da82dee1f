/*
 * Opening prepares two statements: the first only to learn which columns the table has, the second
 * to be stepped through the rows. The step result is kept in eof_, which next() and value() check
 * before they touch the statement, so on a closed cursor the one does nothing and the other gives
 * no value.
 */
#include "platform/db/table_cursor.h"

#include "platform/text.h"

namespace platform::db {

void TableCursor::open(Connection& connection, std::string_view table, std::initializer_list<std::string_view> columns,
                       std::string_view order_column) {
  close();
  connection.connect();
  // The table's columns as "SELECT *" names them; preparing reads no row.
  std::vector<std::string> table_columns;
  {
    Statement every = connection.prepare("SELECT * FROM " + QuoteIdentifier(table));
    for (int i = 0; i < every.column_count(); ++i) table_columns.push_back(every.column_name(i));
  }
  table_columns_ = std::move(table_columns);
  shown_file_ = connection.shown_file();
  std::string select;
  for (const std::string_view column : columns) {
    if (!select.empty()) select += ", ";
    // NULL holds the place of a missing column, so positions still match the caller's list: with
    // the second of three missing, the third stays at position 2.
    select += has_column(column) ? QuoteIdentifier(column) : std::string("NULL");
  }
  if (select.empty()) select = "NULL";
  select = "SELECT " + select + " FROM " + QuoteIdentifier(table);
  if (!order_column.empty()) select += " ORDER BY " + QuoteIdentifier(order_column);
  try {
    statement_ = connection.prepare(select);
    eof_ = !statement_.step();
  } catch (...) {
    // The column names and shown_file_ are set by now; without this, has_column would go on
    // answering for a cursor that failed to open.
    close();
    throw;
  }
}

void TableCursor::close() {
  statement_ = Statement();
  table_columns_.clear();
  shown_file_.clear();
  eof_ = true;
}

void TableCursor::next() {
  if (!eof_) eof_ = !statement_.step();
}

bool TableCursor::has_column(std::string_view name) const {
  for (const std::string& column : table_columns_)
    if (EqualsIgnoreAsciiCase(column, name)) return true;
  return false;
}

std::string TableCursor::first_missing(std::initializer_list<std::string_view> columns) const {
  for (const std::string_view column : columns)
    if (!has_column(column)) return std::string(column);
  return {};
}

Value TableCursor::value(int position) const {
  if (eof_) return Value();
  return statement_.column(position);
}

}  // namespace platform::db
