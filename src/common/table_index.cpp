/*
 * Reads one column of a data set once and maps its texts to row positions, so later lookups need
 * no scan. It is a snapshot: rows changed afterwards are not reflected.
 */
#include "common/table_index.h"

#include "platform/db/column_type.h"
#include "platform/text.h"

TableIndex::TableIndex(platform::db::DataSet& rows, std::string_view column) {
  int index = rows.field_index(column);
  // Without the column the index stays empty and WidthAllows refuses every text.
  if (index < 0) return;
  has_column_ = true;
  const platform::db::ColumnType& type = rows.field_def(index).type;
  // Memo columns and columns with no declared type word have no width limit.
  unlimited_width_ = type.kind == platform::db::FieldKind::kMemo ||
                     type.kind == platform::db::FieldKind::kWideMemo || type.word.empty();
  width_ = static_cast<std::size_t>(type.size);
  const bool text_column = platform::db::IsTextKind(type.kind);
  auto field = rows.field(index);
  first_row_.reserve(static_cast<std::size_t>(rows.record_count()));
  for (rows.first(); !rows.eof(); rows.next()) {
    const auto& value = field.value();
    // Locate compares a text with texts; no value counts as the empty text in a text column only.
    if (value.is_null() && !text_column) continue;
    first_row_.Add(value.as_text(), static_cast<std::size_t>(rows.position()));
  }
  // The scan moves the shared cursor, so it ends back on the first row.
  rows.first();
}

std::optional<int> TableIndex::Find(std::string_view text) const {
  const std::optional<std::size_t> found = first_row_.Find(text);
  if (!found) return std::nullopt;
  return static_cast<int>(*found);
}

bool TableIndex::WidthAllows(std::string_view text) const {
  if (!has_column_) return false;
  return unlimited_width_ || platform::Cp936Width(text) <= width_;
}
