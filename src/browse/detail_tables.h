// The detail tables under the grids of both browse windows: a multi-line column of the main grid's
// current row unfolded into an in-memory table, one row per line, the fields of a line (joined by
// FieldSeparator) into named columns.
#pragma once

#include <string_view>

#include "platform/forms/mem_table.h"

namespace browse {

enum class DetailKind {
  kAnalysis,       // 工料机分析表: 编号, 名称, 单位, 数量, 单价, 金额
  kQuotaInfo,      // 定额信息: 属性名称, 属性值
  kConsumption,    // 定额消耗量明细: 编号, 供应方, 数量
  kMaterialParts,  // 材料明细 of a mix or machine: 编号, 数量, 供应方
  // The national window's tables.
  kUnitPriceBuildup,     // 子目单价计算: 名称, 计算基数, 费率, 金额, 费用代号, 备注
  kUnpricedConsumption,  // 定额消耗量明细: 编号, 数量, 不计价材料
  kUnpricedParts,        // 材料明细: 编号, 数量, 不计价材料 (the table holds 不计价材料 before 数量)
};

// Defines the table's fields anew (id, Sort, the kind's columns, Mark) and fills one row per line of
// the memo: Sort 1, 2, 3 ... in line order, the line's fields into the kind's columns in the line's
// order. Lines end at CR LF, CR or LF; a final line break adds no row. A line with fewer fields leaves
// the missing columns empty; further fields are ignored; 单价 and 金额 that are no number stay empty.
void FillDetailTable(platform::forms::MemTable& table, DetailKind kind, std::string_view memo);

// Defines the 定额列表 table anew, empty: id, Sort, 编号, 名称, 单位, 工程量, Mark.
void DefineQuotaListTable(platform::forms::MemTable& table);

}  // namespace browse
