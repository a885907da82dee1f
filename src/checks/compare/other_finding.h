// A finding of the other-item tab (其他项目符合性检查): other items, provisional materials and day
// work each map their own columns onto the tab's 序号, 合价, 取费标准ID and 费用类别.
#pragma once

#include <string>
#include <string_view>

#include "platform/forms/mem_table.h"
#include "checks/compare/compare_frame.h"
#include "checks/compare/staging_rows.h"

namespace checks::compare {

// Which columns of a compared row fill the finding; an empty name leaves the field empty.
struct OtherColumns {
  std::string_view code;      // shown as 序号
  std::string_view amount;    // shown as 合价
  std::string_view fee_id;    // 取费标准ID
  std::string_view category;  // 费用类别
  std::string_view place;     // 记录, a constant of the comparison
};

void AppendOtherFinding(platform::forms::MemTable& qtw, const StagingRows& source, std::size_t row,
                        const OtherColumns& columns, const RowFinding& finding);

// Lays a section of the other-item tab out by `columns`: its findings go to `qtw`, its tender lines are
// OtherTenderLine's.
void LayOutOtherSection(SectionComparison& section, platform::forms::MemTable& qtw, const OtherColumns& columns);

// The nine-field tender line of a row: 工程ID, 工程名称, code, 名称, 单位, the value as a number,
// 取费标准ID, 费用类别, 记录.
std::string OtherTenderLine(const StagingRows& rows, std::size_t row, const OtherColumns& columns, double value);

}  // namespace checks::compare
