// The columns a row takes from the attributes of an element, written as a table instead of a list of
// assignments:
//
//   const ColumnMap kMaterialColumns{{"编号", materials::kCode}, {"名称", materials::kName},
//                                    {"计算基础", measures::kBasis, AttributePresence::kIfPresent}};
//   rows.Append(); kMaterialColumns.Write(AttributeReader(element, issues), rows); rows.Post();
//
// Each attribute is read once per row however many columns take it, so a missing one is noted once.
// The text goes to the column as RowWriter::Set converts it (by the column's declared type), after
// the entry's own conversion when it has one.
//
// An attribute is named by a constant of the exchange file's description (or a literal): a name of
// static storage, so the table holds a view of it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/attribute_reader.h"
#include "common/row_writer.h"

enum class AttributePresence {
  kRequired,   // a missing attribute gives the empty text and is noted
  kOptional,   // a missing attribute gives the empty text silently
  kIfPresent,  // a missing attribute leaves the column as it is
};

// A conversion of the attribute's text before it is stored (a unit appended, a code mapped).
using TextConversion = std::string (*)(std::string_view text);

struct ColumnFrom {
  std::string column;
  std::string_view attribute;
  AttributePresence presence = AttributePresence::kRequired;
  TextConversion convert = nullptr;
};

class ColumnMap {
 public:
  ColumnMap(std::initializer_list<ColumnFrom> columns);

  // Sets the columns of the writer's current row (appended or in edit) from the element.
  void Write(const AttributeReader& read, RowWriter& rows) const;
  const std::vector<ColumnFrom>& columns() const { return columns_; }

 private:
  std::vector<ColumnFrom> columns_;
  // For each column, the first column before it that reads the same attribute the same way (whose
  // text it takes), or its own position.
  std::vector<std::size_t> source_;
};
