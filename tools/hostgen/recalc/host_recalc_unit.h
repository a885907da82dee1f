// The steps of the host's recalculation of one unit, shared by the files that hold them. Each step
// reads what the import stored and writes its tables so that running it again gives the same rows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "hostgen/recalc/host_recalc_measures.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "platform/db/connection.h"

namespace hostgen {

// One unit of the project as the recalculation sees it; the connections are open on scratch copies
// of the unit's work and summary databases.
struct RecalcUnit {
  int index = 0;              // 0-based among the project's units, in tree order
  std::string folder;         // the unit folder's name (工程号)
  std::string name;           // 工程名称
  std::string default_key;    // [默认取费表] 专业工程取费表 of 000.GC
  std::vector<std::pair<std::string, std::string>> fee_tables;  // [专业工程取费表]: key, table
  bool simple_tax = false;    // 计税方式 简易计税法
  std::string quota_rule;     // [工程档案] 定额规则: chooses the indicator family and the unit's sheet
  std::string unit_ini;       // the unit's 000.GC
  bool demolition = false;    // the quota rule holds 拆除: the unit is taxed as demolition work
  std::string area_text;      // [工程概况] 建筑面积: the area of the per-area indicators
  platform::db::Connection* work = nullptr;
  platform::db::Connection* summary = nullptr;  // null when the unit has no summary database yet
};

// Which unit carries which variant of the bill columns: the first reads its items' fee table from
// 汇总_专业取费 (no 段 rows), the second has no 管理费率/利润率 (a reader takes the rates from 公式).
inline constexpr int kUnitWithFeeTableColumn = 0;
inline constexpr int kUnitWithoutRateColumns = 1;

// The unit's figures: [0] the unit as a whole, then one per fee table in the order of
// [专业工程取费表]; the inputs are summed from the bills and lists, the rest computed.
struct UnitFigures {
  FeeFigures whole;
  std::map<std::string, FeeFigures> by_key;
  UnitLumpSums lump_sum_measures;  // the measures the lump sums are priced from
};

// A measure's amount in a scope: its rate of the scope's 分部分项.
double LumpSumAmount(const FeeFigures& scope, const LumpSumMeasure& measure);
// The amount of a measure of the unit as a whole: the sum of the fee tables' measures of its name,
// or, when no fee table lists it, its rate of the unit's 分部分项.
double WholeUnitLumpSumAmount(const UnitFigures& figures, const LumpSumMeasure& measure);

// Whether the database holds the table (name as created).
bool HasTable(platform::db::Connection& db, const std::string& table);
bool HasColumn(platform::db::Connection& db, const std::string& table, const std::string& column);

// The specialty fee-table key of a bill row's unit-price fee table (取费信息), the default key when
// the catalog does not name it.
std::string SpecialtyKeyOf(const RecalcUnit& unit, const std::string& unit_price_fee_table);

// Reworks 预算_分部和措施表 and 预算_税前表 of the unit's summary database: 段 rows naming the fee
// table of each run of items, 附材费 of the items, 公式 and 管理费率/利润率 of the quotas (or
// 汇总_专业取费, or no rate columns, by the unit's variant); Sort renumbered 1, 2, 3 ...
void RecalculateBills(RecalcUnit& unit);

// Sums the unit's bills, lists and resources into its figures and computes the rest.
UnitFigures SumUnitFigures(RecalcUnit& unit);

// 费用_专业汇总表, 费用_总价措施表(专业), 费用_其他项目表(专业) of the summary database.
void WriteFeeSummaryTables(RecalcUnit& unit, const UnitFigures& figures);
// 预算_配比机械分析 of the summary database, from 工料机 and the catalog's compositions.
void WriteMixAndMachineAnalysis(RecalcUnit& unit);

// The specialty fee tables of the work database, the table 发包人材料 and 控制价/含税价/风险系数 of
// 工料机 (with the planted machine part).
void WriteFeeTables(RecalcUnit& unit, const UnitFigures& figures);
void RecalculateResources(RecalcUnit& unit);
// The 合计 row of the attendance list 其他_承包表.
void TotalAttendanceList(RecalcUnit& unit);

// A fee line's rows as the host writes them into a table of the 取费表 layout; shared by the unit's
// fee summary and the specialty fee tables.
void InsertFeeLines(platform::db::Connection& db, const std::string& table, const FeeFigures& figures,
                    const std::string& fee_key);

}  // namespace hostgen
