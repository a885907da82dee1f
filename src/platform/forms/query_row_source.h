// The rows of a query shown in a grid: a read-only row source over a data set, with an order and a
// filter of its own. The query runs once; sorting and filtering rearrange the rows read, without
// asking the database again. Edits are refused: what a grid shows through it is never written back.
//
//   QueryRowSource source;
//   source.Open(connection, "SELECT 编号, 名称, 数量 FROM 清单表 WHERE 数量 > ?", {0});
//   source.SetSortOrder("编号");
//   source.SetFilter([](const RowSource& row) { return row.FieldText("名称") != ""; });
//   grid.source = &source;
//
// Errors: Open and Refresh throw platform::db::DbError when the query fails (the source is then
// closed); reading never throws: an unknown field reads as the empty text.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/db/value.h"
#include "platform/forms/row_source.h"

namespace platform::forms {

class QueryRowSource : public RowSource {
 public:
  // Decides whether a row is shown; FieldText and HasField of the source read that row while the
  // test runs.
  using RowTest = std::function<bool(const RowSource& row)>;

  // Runs the query with the values bound to its positions and shows its rows (sorted and filtered as
  // set), standing on the first one.
  void Open(db::Connection& connection, std::string_view sql, std::vector<db::Value> values = {});
  // Runs the same query again (to show what changed in the file), keeping order and filter.
  void Refresh();
  void Close();

  // "A;B": the rows ordered by these fields (numbers by value, other values by their text byte for
  // byte, no value first; equal keys keep the query's order). Empty: the query's order. Unknown
  // fields are ignored. The source stands on its first row afterwards.
  void SetSortOrder(std::string fields);
  const std::string& sort_order() const { return sort_order_; }
  // Only the rows that pass the test are shown; an empty test shows all. The source stands on its
  // first row afterwards.
  void SetFilter(RowTest test);

  // The value of a field of the current row (no value for an unknown field or when there is no row).
  db::Value FieldValue(std::string_view field) const;

  bool Active() const override { return rows_.is_open(); }
  std::size_t RecordCount() const override { return shown_.size(); }
  std::size_t CurrentRow() const override { return current_; }
  void MoveTo(std::size_t row) override;
  std::string FieldText(std::string_view field) const override;
  bool HasField(std::string_view field) const override { return rows_.has_field(field); }
  // Refuses: the rows of a query are shown, not changed.
  bool SetFieldText(std::string_view, std::string_view) override { return false; }

 private:
  // Works out the rows shown from the rows read, by filter and order, and stands on the first.
  void Arrange();
  // The position in rows_ of the row that fields are read from: the row tested, else the current
  // row; -1 when there is none.
  int ReadRow() const;

  // Reading a field moves the data set to the row; the position is no part of the source's state.
  mutable db::DataSet rows_;
  std::string sort_order_;
  RowTest filter_;
  std::vector<int> shown_;  // positions in rows_ of the rows shown, in the order shown
  std::size_t current_ = 0;
  int tested_row_ = -1;  // while the filter runs
};

}  // namespace platform::forms
