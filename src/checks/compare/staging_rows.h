// Rows of a staging database read through one statement, as texts, and indexes over them by key.
// The comparisons of two files read a table of each file once and look rows of one file up in an
// index of the other, instead of running one query per walked row.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/keyed_rows.h"
#include "platform/db/connection.h"

namespace checks::compare {

// One cell as a text; `null` tells a missing value from the empty text.
struct Cell {
  std::string text;
  bool null = true;
};

class StagingRows {
 public:
  // Runs the statement with the values bound to its positions and keeps every row it returns, in the
  // order returned. DbError from the database reaches the caller.
  static StagingRows Read(platform::db::Connection& connection, std::string_view sql,
                          std::initializer_list<platform::db::Value> values = {});

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  // The column's position; std::out_of_range when the statement has no such column.
  std::size_t Column(std::string_view name) const;
  const Cell& At(std::size_t row, std::size_t column) const { return rows_[row][column]; }
  const std::string& Text(std::size_t row, std::string_view column) const { return At(row, Column(column)).text; }
  bool IsNull(std::size_t row, std::string_view column) const { return At(row, Column(column)).null; }

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<Cell>> rows_;
};

// The first row of each key: a row matches a key when every key column holds exactly the key's text
// (case, blanks and width count); a row with a missing value in a key column matches nothing, as an
// SQL equality would not.
class RowIndex {
 public:
  RowIndex(const StagingRows& rows, std::vector<std::string_view> key_columns);
  // The first row (in the order read) whose key columns hold these texts.
  std::optional<std::size_t> Find(const std::vector<std::string_view>& key) const;
  // The key texts of a row of another row set with the same key columns; nullopt when one is missing.
  static std::optional<std::vector<std::string_view>> KeyOf(const StagingRows& rows, std::size_t row,
                                                           const std::vector<std::size_t>& columns);
  // The key columns' positions in a row set.
  static std::vector<std::size_t> Columns(const StagingRows& rows, const std::vector<std::string_view>& names);

 private:
  KeyedRows first_;
};

}  // namespace checks::compare
