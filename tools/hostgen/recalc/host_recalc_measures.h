// The lump-sum measures a unit's host prices: the measures the unit imported (招标_总价措施), each
// under the fee table of its section, or the installation's fixed list where the unit imported none.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace hostgen {

struct RecalcUnit;

// One measure as the host lists it in 费用_总价措施表(专业).
struct LumpSumMeasure {
  std::string code;       // 编号: the imported 序号
  std::string name;       // 项目输出: the imported 名称
  std::string basis;      // 计算基础: the host's name of the base (分部分项工程费, 人工费 ...)
  double rate = 0;        // percent of the base
  std::string rate_text;  // 费率 as the host shows it ("7.36%")
};

// A unit's measures: those of the unit as a whole (section 工程总价, which the host totals over its
// fee tables) and those of each fee table, by the fee-table key of 000.GC.
struct UnitLumpSums {
  std::vector<LumpSumMeasure> whole;
  std::map<std::string, std::vector<LumpSumMeasure>> by_key;
};

// Reads the unit's imported measures. A measure whose section names none of the unit's fee tables is
// left out. A unit without imported measures gets the fixed list (LumpSumLines) under each fee table
// and for the unit as a whole.
UnitLumpSums ReadLumpSumMeasures(const RecalcUnit& unit);

// The fee-table key of a section name of an imported fee-standard block ("建筑装饰装修工程部分"), or of
// the key itself; empty when the unit has no such fee table.
std::string FeeTableKeyOfSection(const RecalcUnit& unit, const std::string& section);

}  // namespace hostgen
