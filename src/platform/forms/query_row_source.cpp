/*
 * Shows a query's result through a list of positions: shown_ holds, in display order, the data set
 * rows that pass the filter. On an open source, a new order or filter leads to Arrange, as do Open
 * and Refresh; it rebuilds the list and goes to its first row. Field reads choose their row
 * through ReadRow, which prefers the row under test, so a filter reads fields by the ordinary
 * methods.
 */
#include "platform/forms/query_row_source.h"

#include <algorithm>

#include "platform/forms/sort_order.h"

namespace platform::forms {

namespace {

// No value first, then numbers by value, then everything else by its text byte for byte.
int Compare(const db::Value& a, const db::Value& b) {
  // Gives -1 when only a has no value (0 - 1), 1 when only b has none, and 0 when both lack one.
  if (a.is_null() || b.is_null()) return int(!a.is_null()) - int(!b.is_null());
  if (a.is_number() && b.is_number()) {
    const double x = a.as_double(), y = b.as_double();
    return x < y ? -1 : (y < x ? 1 : 0);
  }
  if (a.is_number() != b.is_number()) return a.is_number() ? -1 : 1;
  return a.as_text().compare(b.as_text());
}

}  // namespace

void QueryRowSource::Open(db::Connection& connection, std::string_view sql, std::vector<db::Value> values) {
  try {
    rows_.open(connection, sql, std::move(values));
  } catch (...) {
    // Closing also empties shown_, whose positions refer to the earlier result.
    Close();
    throw;
  }
  Arrange();
}

void QueryRowSource::Refresh() {
  try {
    rows_.open();
  } catch (...) {
    Close();
    throw;
  }
  Arrange();
}

void QueryRowSource::Close() {
  rows_.close();
  shown_.clear();
  current_ = 0;
}

void QueryRowSource::SetSortOrder(std::string fields) {
  sort_order_ = std::move(fields);
  // On a closed source the order is only kept; Open applies it through Arrange.
  if (Active()) Arrange();
}

void QueryRowSource::SetFilter(RowTest test) {
  filter_ = std::move(test);
  if (Active()) Arrange();
}

void QueryRowSource::Arrange() {
  shown_.clear();
  current_ = 0;
  for (int row = 0; row < rows_.record_count(); ++row) {
    if (!filter_) {
      shown_.push_back(row);
      continue;
    }
    tested_row_ = row;
    bool passes = false;
    try {
      passes = filter_(*this);
    } catch (...) {
      // The mark must go when the test throws too, or later reads would stay on this row instead
      // of the current one.
      tested_row_ = -1;
      throw;
    }
    tested_row_ = -1;
    if (passes) shown_.push_back(row);
  }
  std::vector<int> keys;
  // The names are taken whole, with no direction split off, so the sort is ascending.
  for (const std::string& name : SortFieldNames(sort_order_))
    if (int index = rows_.field_index(name); index >= 0) keys.push_back(index);
  if (!keys.empty()) {
    // The keys of every shown row, read once: the comparisons then need no moves of the data set.
    std::vector<std::vector<db::Value>> values(static_cast<std::size_t>(rows_.record_count()));
    // The values are indexed by position in rows_, which is what shown_ holds; rows that failed
    // the filter keep an empty entry.
    for (int row : shown_) {
      rows_.move_to(row);
      for (int key : keys) values[static_cast<std::size_t>(row)].push_back(rows_.field(key).value());
    }
    // The list was filled in the query's order, and a stable sort keeps that order among equal
    // keys.
    std::stable_sort(shown_.begin(), shown_.end(), [&](int a, int b) {
      const auto& x = values[static_cast<std::size_t>(a)];
      const auto& y = values[static_cast<std::size_t>(b)];
      for (std::size_t k = 0; k < keys.size(); ++k)
        if (int order = Compare(x[k], y[k]); order != 0) return order < 0;
      return false;
    });
  }
  // Reading the keys moved the data set, so it is placed on the first shown row again.
  MoveTo(0);
}

void QueryRowSource::MoveTo(std::size_t row) {
  current_ = std::min(row, shown_.size());
  if (current_ < shown_.size()) rows_.move_to(shown_[current_]);
}

int QueryRowSource::ReadRow() const {
  if (tested_row_ >= 0) return tested_row_;
  return current_ < shown_.size() ? shown_[current_] : -1;
}

db::Value QueryRowSource::FieldValue(std::string_view field) const {
  const int row = ReadRow();
  const int index = rows_.field_index(field);
  if (row < 0 || index < 0) return {};
  rows_.move_to(row);
  return rows_.field(index).value();
}

std::string QueryRowSource::FieldText(std::string_view field) const { return FieldValue(field).as_text(); }

}  // namespace platform::forms
