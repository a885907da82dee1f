// The item arithmetic of one unit of a written bid or control-price file: the bill items of 分部分项,
// the unit-price and total-price measures, the other items and the day work. Each check gives its
// finding lines as one text (every line ended by CR LF, "" when nothing is wrong) and changes nothing.
#pragma once

#include <string>
#include <string_view>

#include "checks/recheck/unit_fee_values.h"
#include "platform/xml.h"

namespace checks::recheck {

// The unit being re-checked: its name (工程名称, for the lines of texts that are no number) and the
// values of its fee summary.
struct RecheckUnit {
  std::string name;
  const UnitFeeValues& fees;
};

struct BoqItemsResult {
  std::string report;
  double outside_pre_tax = 0;  // N: 综合合价 of the items outside the pre-tax groups
  double pre_tax = 0;          // Q: 综合合价 of the items in pre-tax groups
};

// The bill items of the 分部分项 element, reached at three depths only: directly in the section, in a
// group (an element with 编号), and in a group inside a group; a group of the third level is not
// entered. Each item (an element with 编码) has its 综合单价 tested against the sum of its parts and its
// 综合合价 against 综合单价 × 工程量 rounded to two decimals (at the third depth the product is first
// written as a number text and read back). An item counts in Q when its first-level group is
// marked 是否税前项目.
BoqItemsResult PrecheckBoqItems(platform::xml::Node section, const RecheckUnit& unit);

struct MeasuresResult {
  std::string report;
  double unit_price_total = 0;  // M: 综合合价 of the unit-price measure items, in fixed point
};

// For every 措施项目分部 but the one of 取费标准ID "0": the items of its 技术措施部分 (groups carry 序号)
// as the bill items are tested, then each row of its 其他措施部分 for 计算基数 × 费率%, then the sum of
// the rows of 费用类别 other than 1 to 4 against the fee summary's total-price measure total of the ID.
MeasuresResult PrecheckMeasures(platform::xml::Node section, const RecheckUnit& unit);

// The rows of the 其他项目分部 of 取费标准ID "0" (other than 费用类别 4, with a 序号 that is not empty and
// holds no ".") against the fee summary's other-items total.
std::string PrecheckOtherItems(platform::xml::Node section, const RecheckUnit& unit);

// The rows of every 计日工分部 but the one of 取费标准ID "0": 合价 against 单价 × 工程量 rounded to two
// decimals.
std::string PrecheckDayWork(platform::xml::Node section, const RecheckUnit& unit);

}  // namespace checks::recheck
