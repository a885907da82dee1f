/*
 * Unfolds a multi-line text into rows of an in-memory table. LayoutOf picks the fixed layout of a
 * kind, Define rebuilds the table's structure from it, and FillDetailTable then splits the text
 * into lines and fields and stores each field by column name. Column order and field order are
 * held separately, because some kinds store the fields in another order than the line gives them.
 */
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

// A detail table: its columns between id and Sort and Mark, in table order, and the columns that the
// fields of a line go to, in line order.
struct DetailLayout {
  std::vector<DetailField> columns;
  // Each name must also occur in columns, since FillDetailTable addresses the target column by it.
  std::vector<const char*> line_fields;
};

constexpr DetailField kCode{"编号", FieldType::kText, 100};
constexpr DetailField kQuantity{"数量", FieldType::kText, 30};
constexpr DetailField kSupplier{"供应方", FieldType::kText, 20};
constexpr DetailField kUnpriced{"不计价材料", FieldType::kText, 20};

const DetailLayout& LayoutOf(DetailKind kind) {
  // Built once, on the first call, and indexed by the enum's value, so the entries must keep the
  // order of DetailKind: a kind inserted there needs its layout at the same position here.
  static const std::array<DetailLayout, 7> layouts{{
      // kAnalysis
      {{kCode,
        {"名称", FieldType::kText, 300},
        {"单位", FieldType::kText, 60},
        kQuantity,
        {"单价", FieldType::kFloat, 0},
        {"金额", FieldType::kFloat, 0}},
       {"编号", "名称", "单位", "数量", "单价", "金额"}},
      // kQuotaInfo
      {{{"属性名称", FieldType::kText, 100}, {"属性值", FieldType::kText, 300}}, {"属性名称", "属性值"}},
      // kConsumption
      {{kCode, kSupplier, kQuantity}, {"编号", "供应方", "数量"}},
      // kMaterialParts: the line gives the consumption before the supplier
      {{kCode, kSupplier, kQuantity}, {"编号", "数量", "供应方"}},
      // kUnitPriceBuildup
      {{{"名称", FieldType::kText, 300},
        {"计算基数", FieldType::kText, 300},
        {"费率", FieldType::kText, 60},
        {"金额", FieldType::kFloat, 0},
        {"费用代号", FieldType::kText, 60},
        {"备注", FieldType::kText, 250}},
       {"名称", "计算基数", "费率", "金额", "费用代号", "备注"}},
      // kUnpricedConsumption
      {{kCode, kQuantity, kUnpriced}, {"编号", "数量", "不计价材料"}},
      // kUnpricedParts
      {{kCode, kUnpriced, kQuantity}, {"编号", "数量", "不计价材料"}},
  }};
  return layouts[static_cast<std::size_t>(kind)];
}

void Define(MemTable& table, const std::vector<DetailField>& columns) {
  // The old structure goes first, so that one table can be filled again for another kind.
  table.Close();
  table.ClearFields();
  table.AddField("id", FieldType::kInteger);
  table.AddField("Sort", FieldType::kFloat);
  for (const DetailField& field : columns) table.AddField(field.name, field.type, field.size);
  table.AddField("Mark", FieldType::kText, 15);
  table.CreateDataSet();
}

}  // namespace

void FillDetailTable(MemTable& table, DetailKind kind, std::string_view memo) {
  const DetailLayout& layout = LayoutOf(kind);
  Define(table, layout.columns);
  int position = 0;
  for (const std::string& line : SplitLines(memo)) {
    const std::vector<std::string> fields = SplitText(line, FieldSeparator);
    table.Append();
    table.SetNumber("Sort", ++position);
    // For kMaterialParts, a line with the fields A1, 5 and X puts 5 into 数量 and X into 供应方,
    // although 供应方 is the earlier column.
    for (std::size_t i = 0; i < layout.line_fields.size() && i < fields.size(); ++i) {
      table.SetText(layout.line_fields[i], fields[i]);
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
          {"工程量", FieldType::kText, 30}});
}

}  // namespace browse
