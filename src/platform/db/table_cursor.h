// A table read once from start to end, a row at a time, from one prepared statement: only the columns
// asked for are read and only the current row is held, so a walk over a table of any size costs no
// memory of its own. For a check or a writer that reads a table once and changes nothing; a data set
// (data_set.h) is for rows that are searched, revisited or changed.
//
// Typical use:
//   TableCursor rows;
//   rows.open(connection, "预算_分部和措施表", {"Mark", "名称"}, "Sort");
//   for (; !rows.eof(); rows.next()) use(rows.text(0), rows.text(1));
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/value.h"

namespace platform::db {

class TableCursor {
 public:
  // Selects the named columns of the table in the order given, ordered by the column when one is
  // given, and moves to the first row. A column the table lacks is not an error: it reads as no value,
  // and has_column tells it apart. DbError when the table or the order column does not exist (the
  // cursor stays closed).
  void open(Connection& connection, std::string_view table, std::initializer_list<std::string_view> columns,
            std::string_view order_column = {});
  void close();

  bool is_open() const { return statement_.valid(); }
  // The file of the database it reads, as messages name it (Connection::shown_file at open).
  const std::string& shown_file() const { return shown_file_; }
  // True on an empty table and after next() on the last row.
  bool eof() const { return eof_; }
  void next();

  // Whether the table has the column (ASCII letters compared without regard to case), asked for or not.
  bool has_column(std::string_view name) const;
  // The first of the columns that the table lacks; empty when it has them all.
  std::string first_missing(std::initializer_list<std::string_view> columns) const;

  // The value of the current row in the column at this position of the list given to open(); no value
  // for a column the table lacks or when there is no current row.
  Value value(int position) const;
  std::string text(int position) const { return value(position).as_text(); }

 private:
  std::vector<std::string> table_columns_;  // every column of the table, as a data set would see them
  Statement statement_;
  std::string shown_file_;
  bool eof_ = true;
};

}  // namespace platform::db
