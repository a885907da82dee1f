/*
 * Reads a query's whole result into memory as texts and finds rows in it by key. Read makes the
 * row set and the RowIndex constructor indexes it. For another row set, Columns resolves the key
 * columns once, KeyOf builds the key of a row and Find looks it up.
 */
#include "checks/compare/staging_rows.h"

#include <stdexcept>

namespace checks::compare {

StagingRows StagingRows::Read(platform::db::Connection& connection, std::string_view sql,
                              std::initializer_list<platform::db::Value> values) {
  StagingRows result;
  platform::db::Statement statement = connection.prepare(sql);
  // Bind positions start at 1, while the column numbers below start at 0.
  int position = 1;
  for (const platform::db::Value& value : values) statement.bind(position++, value);
  const int count = statement.column_count();
  for (int i = 0; i < count; ++i) result.columns_.push_back(statement.column_name(i));
  while (statement.step()) {
    std::vector<Cell> row(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      platform::db::Value value = statement.column(i);
      // The flag is kept beside the text because KeyOf refuses a null cell but accepts an empty
      // text as part of a key.
      row[static_cast<std::size_t>(i)] = Cell{value.as_text(), value.is_null()};
    }
    result.rows_.push_back(std::move(row));
  }
  return result;
}

std::size_t StagingRows::Column(std::string_view name) const {
  for (std::size_t i = 0; i < columns_.size(); ++i)
    if (columns_[i] == name) return i;
  throw std::out_of_range("no column " + std::string(name) + " in the staging query");
}

std::vector<std::size_t> RowIndex::Columns(const StagingRows& rows, const std::vector<std::string_view>& names) {
  std::vector<std::size_t> columns;
  // Positions follow the order of the names, so a key given to Find must list its texts in the
  // order of the index's key columns.
  for (std::string_view name : names) columns.push_back(rows.Column(name));
  return columns;
}

std::optional<std::vector<std::string_view>> RowIndex::KeyOf(const StagingRows& rows, std::size_t row,
                                                            const std::vector<std::size_t>& columns) {
  std::vector<std::string_view> key;
  for (std::size_t column : columns) {
    const Cell& cell = rows.At(row, column);
    if (cell.null) return std::nullopt;
    // The key holds views into the cells, so the row set must outlive it.
    key.push_back(cell.text);
  }
  return key;
}

RowIndex::RowIndex(const StagingRows& rows, std::vector<std::string_view> key_columns) {
  const std::vector<std::size_t> columns = Columns(rows, key_columns);
  for (std::size_t row = 0; row < rows.size(); ++row) {
    auto key = KeyOf(rows, row, columns);
    if (key) first_.Add(*key, row);
  }
}

std::optional<std::size_t> RowIndex::Find(const std::vector<std::string_view>& key) const {
  return first_.Find(key);
}

}  // namespace checks::compare
