#include "browse/detail_tables.h"

#include <array>
#include <string>
#include <vector>

#include "common/material_memo.h"
#include "common/text_helpers.h"

namespace browse {

namespace {

using platform::forms::FieldType;
using platform::forms::MemTable;

struct DetailField {
  const char* name;
  FieldType type;
  int size;
};

struct DetailLayout {
  std::vector<DetailField> fields;  // filled from the line's fields, in this order
};

const DetailLayout& LayoutOf(DetailKind kind) {
  static const std::array<DetailLayout, 4> layouts{{
      {{{"编号", FieldType::kText, 100},
        {"名称", FieldType::kText, 300},
        {"单位", FieldType::kText, 60},
        {"数量", FieldType::kText, 30},
        {"单价", FieldType::kFloat, 0},
        {"金额", FieldType::kFloat, 0}}},
      {{{"属性名称", FieldType::kText, 100}, {"属性值", FieldType::kText, 300}}},
      {{{"编号", FieldType::kText, 100}, {"供应方", FieldType::kText, 20}, {"数量", FieldType::kText, 30}}},
      {{{"编号", FieldType::kText, 100}, {"数量", FieldType::kText, 30}, {"供应方", FieldType::kText, 20}}},
  }};
  return layouts[static_cast<std::size_t>(kind)];
}

// The table's columns: id and Sort, the given ones, Mark; in the material parts 供应方 comes before
// 数量 as in the consumption table, whatever order the line gives them.
void Define(MemTable& table, const std::vector<DetailField>& fields, bool parts_order) {
  table.Close();
  table.ClearFields();
  table.AddField("id", FieldType::kInteger);
  table.AddField("Sort", FieldType::kFloat);
  if (parts_order) {
    table.AddField("编号", FieldType::kText, 100);
    table.AddField("供应方", FieldType::kText, 20);
    table.AddField("数量", FieldType::kText, 30);
  } else {
    for (const DetailField& field : fields) table.AddField(field.name, field.type, field.size);
  }
  table.AddField("Mark", FieldType::kText, 15);
  table.CreateDataSet();
}

}  // namespace

void FillDetailTable(MemTable& table, DetailKind kind, std::string_view memo) {
  const DetailLayout& layout = LayoutOf(kind);
  Define(table, layout.fields, kind == DetailKind::kMaterialParts);
  int position = 0;
  for (const std::string& line : SplitLines(memo)) {
    const std::vector<std::string> fields = SplitText(line, FieldSeparator);
    table.Append();
    table.SetNumber("Sort", ++position);
    for (std::size_t i = 0; i < layout.fields.size() && i < fields.size(); ++i) {
      table.SetText(layout.fields[i].name, fields[i]);
    }
    table.Post();
  }
  table.First();
}

void DefineQuotaListTable(MemTable& table) {
  Define(table,
         {{"编号", FieldType::kText, 50},
          {"名称", FieldType::kText, 300},
          {"单位", FieldType::kText, 60},
          {"工程量", FieldType::kText, 30}},
         false);
}

}  // namespace browse
