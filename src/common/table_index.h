// An exact-match index over one column of a table held in a data set, built once, so that a loader
// that looks thousands of rows up by code or by name does not walk the whole table for each of them.
//
// A lookup finds what DataSet::locate finds on that column with a text: the first row, in the data
// set's order, whose text is byte for byte the one asked for (letter case counts; an empty text also
// finds a row that holds no value there).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "common/keyed_rows.h"
#include "platform/db/data_set.h"

class TableIndex {
 public:
  TableIndex() = default;
  // Indexes the rows the data set holds now; a data set without that column indexes nothing. Leaves
  // the data set on its first row. Rows appended later are not seen: build the index again.
  TableIndex(platform::db::DataSet& rows, std::string_view column);

  // The 0-based position of the first row holding the text (for DataSet::move_to), or none.
  std::optional<int> Find(std::string_view text) const;
  bool Contains(std::string_view text) const { return Find(text).has_value(); }

  // False when DbLocate would refuse the text without searching: the column is absent, or its
  // declared size is smaller than the text's width in code page 936 (a numeric column has size 0; a
  // memo or a column without a declared type takes any text).
  bool WidthAllows(std::string_view text) const;
  // Find with that refusal first: what DbLocate finds, without the walk.
  std::optional<int> FindAsDbLocate(std::string_view text) const {
    return WidthAllows(text) ? Find(text) : std::nullopt;
  }

 private:
  KeyedRows first_row_;
  bool has_column_ = false;
  bool unlimited_width_ = false;
  std::size_t width_ = 0;
};
