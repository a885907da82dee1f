/*
 * Fills a row's columns from an element's attributes. The constructor works out which columns
 * share a read, and Write then reads, converts and sets them in table order.
 */
#include "common/column_map.h"

#include <optional>

ColumnMap::ColumnMap(std::initializer_list<ColumnFrom> columns) : columns_(columns) {
  source_.resize(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    source_[i] = i;
    for (std::size_t j = 0; j < i; ++j)
      if (columns_[j].attribute == columns_[i].attribute && columns_[j].presence == columns_[i].presence) {
        // Columns reading A, B, A get the sources 0, 1, 0. The presence must match too, since it
        // decides what a missing attribute does.
        source_[i] = j;
        break;
      }
  }
}

void ColumnMap::Write(const AttributeReader& read, RowWriter& rows) const {
  std::vector<std::optional<std::string>> texts(columns_.size());
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    const ColumnFrom& column = columns_[i];
    if (source_[i] != i) {
      // The source lies earlier, so its text is already there, still unconverted.
      texts[i] = texts[source_[i]];
    } else if (column.presence == AttributePresence::kIfPresent) {
      if (read.Has(column.attribute)) texts[i] = read.Optional(column.attribute);
    } else {
      texts[i] = column.presence == AttributePresence::kRequired ? read.Required(column.attribute)
                                                                 : read.Optional(column.attribute);
    }
    if (!texts[i]) continue;
    if (column.convert)
      rows.Set(column.column, column.convert(*texts[i]));
    else
      rows.Set(column.column, *texts[i]);
  }
}
