// A day-work item (计日工明细) as the exchange file carries it, and the three kinds of day work its
// 费用类型 names. The import writes the items into the host's list under headings named after their
// kind; the export reads the kind back from those headings.
#pragma once

#include <array>
#include <string>
#include <string_view>

// The texts of one 计日工明细.
struct DayWorkItem {
  std::string code;      // 编码
  std::string name;      // 名称
  std::string unit;      // 单位
  std::string quantity;  // 工程量
  std::string price;     // 单价
  std::string amount;    // 合价
  std::string remark;    // 备注
};

// The heading names of the kinds 1, 2 and 3 (费用类型: 人工, 材料, 机械).
inline constexpr std::array<std::string_view, 3> kDayWorkKindNames = {"人工", "材料", "机械"};

// The kind a heading's 名称 names: the last of 人工, 材料 and 机械 found in the order of the kinds
// wins ("材料及机械" is 机械); a name with none of them keeps the kind given.
inline int DayWorkKindOfHeading(std::string_view name, int kind) {
  for (std::size_t i = 0; i < kDayWorkKindNames.size(); ++i) {
    if (name.find(kDayWorkKindNames[i]) != std::string_view::npos) kind = static_cast<int>(i) + 1;
  }
  return kind;
}
