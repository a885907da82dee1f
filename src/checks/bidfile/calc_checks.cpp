// 计算错误检查: the run over the unit projects and the totals of one unit.
#include <string>
#include <vector>

#include "common/text_helpers.h"
#include "platform/text.h"
#include "checks/bidfile/calc_finding.h"
#include "checks/compare/precheck_numbers.h"
#include "checks/compare/result_tables.h"
#include "checks/bidfile/single_file_checks.h"
#include "checks/compare/staging_rows.h"

namespace checks::bidfile {

void AppendCalcFinding(MemTable& js, const CalcFinding& finding) {
  js.Append();
  js.SetText("工程ID", finding.unit_id);
  js.SetText("工程名称", finding.unit_name);
  js.SetText("取费标准ID", finding.fee_id);
  js.SetText("编号", finding.code);
  js.SetText("名称", finding.name);
  js.SetText("费用类别", finding.category);
  js.SetNumber("投标金额", finding.declared);
  js.SetNumber("计算金额", finding.computed);
  js.SetNumber("差值", finding.zero_difference ? 0.0 : RoundHalfUp(finding.declared - finding.computed, 2));
  js.SetText("错误类型", finding.error);
  js.SetText("记录", finding.place);
  js.SetText("解决方案", finding.solution);
  js.Post();
}

// A sum over no matching rows still returns one row holding null, so the empty set usually comes
// through CheckAmount and not through the rows.empty() branch.
double QueryAmount(Connection& db, std::string_view sql, std::initializer_list<Value> values) {
  const StagingRows rows = StagingRows::Read(db, sql, values);
  return rows.empty() ? 0.0 : CheckAmount(rows.At(0, 0).text);
}

namespace {

// Appended behind an existing where clause, hence the leading "and". It keeps priced items that
// belong to a real fee standard: rows under '0', with an empty id or with none are left out of the
// sums.
const std::string kItemConditions =
    " and Mark='项' and 取费标准ID<>'0' and 取费标准ID<>'' and 取费标准ID is not null";

// One unit project: its 工程ID and trimmed name.
struct UnitProject {
  std::string id;
  std::string name;
};

// The declared line of the unit's fee summary: the first in Sort with that fee standard and category.
struct DeclaredLine {
  std::string code;  // 序号; empty without a line
  double amount = 0;
};

// Finds the declared side of a comparison. Fee standard "0" stands for the lines that cover the
// unit as a whole, other ids for the lines of one fee standard.
DeclaredLine ReadDeclaredLine(Connection& bid, const UnitProject& unit, const std::string& fee_id,
                              std::string_view category) {
  const StagingRows rows = StagingRows::Read(
      bid, "select 序号,金额 from 费用汇总 where 工程ID=? and 取费标准ID=? and 费用类别=? order by Sort",
      {Value(unit.id), Value(fee_id), Value(category)});
  // A missing line is compared as amount 0 with an empty code, so a nonzero computed total without
  // a declared line is still reported.
  if (rows.empty()) return {};
  return {rows.Text(0, "序号"), CheckAmount(rows.Text(0, "金额"))};
}

// Compares a declared summary line with the computed amount and appends a finding on a mismatch.
void CompareTotal(MemTable& js, const UnitProject& unit, const std::string& fee_id, std::string_view category,
                  const DeclaredLine& declared, double computed, std::string_view name, std::string_view error,
                  std::string_view solution) {
  if (!AmountsDiffer(declared.amount, computed)) return;
  AppendCalcFinding(js, CalcFinding{unit.id, unit.name, fee_id, declared.code, std::string(name),
                                    std::string(category), declared.amount, computed, error, "费用汇总", solution});
}

// Returns the ids as stored, in Sort, which also sets the order of the findings per fee standard.
std::vector<std::string> FeeStandardsOf(Connection& bid, const UnitProject& unit) {
  const StagingRows rows =
      StagingRows::Read(bid, "select 取费标准ID from 取费标准 where 工程ID=? order by Sort", {Value(unit.id)});
  std::vector<std::string> ids;
  for (std::size_t row = 0; row < rows.size(); ++row) ids.push_back(rows.At(row, 0).text);
  return ids;
}

// Splits the items by 是否税前项目. Those with 0, from the bill and the unit-price measures together,
// are tested against category 1; those with 1, from the bill alone, against category 6. With 1000
// in the bill and 200 in the measures, the category 1 line has to declare 1200.
void CheckBoqTotals(Connection& bid, MemTable& js, const UnitProject& unit) {
  const Value id(unit.id);
  const double bill = QueryAmount(
      bid, "select sum(综合合价) from 清单表 where 工程ID=?" + kItemConditions + " and 是否税前项目=0", {id});
  const double measures = QueryAmount(
      bid, "select sum(综合合价) from 措施表 where 工程ID=?" + kItemConditions + " and 是否税前项目=0", {id});
  // The items are summed over all real fee standards, so the result belongs to the line under fee
  // standard "0".
  CompareTotal(js, unit, "0", "1", ReadDeclaredLine(bid, unit, "0", "1"), bill + measures,
               "分部分项工程和单价措施项目清单计价合计",
               "【计算金额=分部分项清单综合合价合计+单价措施清单综合合价合计】",
               "分部分项工程和单价措施项目清单计价合计");
  const double tax_exempt = QueryAmount(
      bid, "select sum(综合合价) from 清单表 where 工程ID=?" + kItemConditions + " and 是否税前项目=1", {id});
  CompareTotal(js, unit, "0", "6", ReadDeclaredLine(bid, unit, "0", "6"), tax_exempt, "税前项目清单计价合计",
               "【计算金额=税前项目清单综合合价合计】", "税前项目清单综合合价合计");
}

// Compares each fee standard on its own, so too much under one and too little under another give
// two findings and do not cancel out.
void CheckLumpSumMeasureTotals(Connection& bid, MemTable& js, const UnitProject& unit) {
  for (const std::string& fee_id : FeeStandardsOf(bid, unit)) {
    // Rows of categories 1 to 4 stay out of the sum, and so does a row with a null category, since
    // "not in" is not true for null.
    const double computed = QueryAmount(bid,
                                        "select sum(合价) from 其他措施 where 工程ID=? and 取费标准ID=? "
                                        "and 费用类别 not in ('1','2','3','4')",
                                        {Value(unit.id), Value(fee_id)});
    CompareTotal(js, unit, fee_id, "3", ReadDeclaredLine(bid, unit, fee_id, "3"), computed,
                 "总价措施项目清单计价合计", "【计算金额=对应取费标准的其他措施项目合计】",
                 "总价措施项目清单计价合计");
  }
}

void CheckOtherItemTotals(Connection& bid, MemTable& js, const UnitProject& unit) {
  // A 序号 with a dot marks a detail row: 1.1 and 1.2 are skipped and 1 is counted, so an amount
  // does not enter both through its parent and through its details.
  const double computed = QueryAmount(bid,
                                      "select sum(合价) from 其他项目 where 工程ID=? and 取费标准ID='0' "
                                      "and 费用类别<>'4' and 序号 not like '%.%'",
                                      {Value(unit.id)});
  CompareTotal(js, unit, "0", "5", ReadDeclaredLine(bid, unit, "0", "5"), computed, "其他项目清单计价合计",
               "【计算金额=对应取费标准的其他项目明细合计(费用类别!=4)】", "其他项目清单计价合计");
}

void CheckProjectCostTotal(Connection& bid, MemTable& js, const UnitProject& unit, const std::string& rules) {
  // The list of summands depends on the unit's 清单规范: "2016一般" adds categories 8 and 15, any other
  // value adds 7 instead. The text is pasted into the statement and is one of two fixed strings.
  const std::string categories =
      rules == "2016一般" ? "('1','3','5','6','8','15','20')" : "('1','3','5','6','7','20')";
  // The unit-wide lines under "0" are tested first, then each fee standard of the unit.
  std::vector<std::string> fee_ids = {"0"};
  for (std::string& fee_id : FeeStandardsOf(bid, unit)) fee_ids.push_back(std::move(fee_id));
  for (const std::string& fee_id : fee_ids) {
    // Category 21, the total under test, is not among the summands. Under the second list, lines
    // of 1000, 50, 0, 20, 30 and 99 for categories 1, 3, 5, 6, 7 and 20 give 1199, which the line
    // of category 21 has to declare.
    const double computed = QueryAmount(
        bid, "select sum(金额) from 费用汇总 where 工程ID=? and 取费标准ID=? and 费用类别 in " + categories,
        {Value(unit.id), Value(fee_id)});
    CompareTotal(js, unit, fee_id, "21", ReadDeclaredLine(bid, unit, fee_id, "21"), computed, "工程总造价",
                 "【计算金额=分部分项工程和单价措施项目清单计价合计+总价措施项目清单计价合计+"
                 "其他项目清单计价合计+税前项目清单计价合计+规费+增值税】",
                 "工程总造价");
  }
}

}  // namespace

// For each unit the summary totals come first and the row-by-row arithmetic after them, so the
// findings stand grouped by unit in the order of the tree.
void RunCalculationChecks(Connection& bid, MemTable& js) {
  const StagingRows units = StagingRows::Read(bid, "select * from 工程项目 where Mark='定额' order by Sort");
  for (std::size_t row = 0; row < units.size(); ++row) {
    // The trimmed id serves as the key in every later query of this unit, so it has to match the
    // 工程ID stored in the other tables.
    const UnitProject unit{platform::Trim(units.Text(row, "工程ID")), platform::Trim(units.Text(row, "工程名称"))};
    CheckBoqTotals(bid, js, unit);
    CheckLumpSumMeasureTotals(bid, js, unit);
    CheckOtherItemTotals(bid, js, unit);
    CheckProjectCostTotal(bid, js, unit, platform::Trim(units.Text(row, "清单规范")));
    CheckItemPriceArithmetic(bid, js, "清单表", unit.id, unit.name);
    CheckItemPriceArithmetic(bid, js, "措施表", unit.id, unit.name);
    CheckLumpSumMeasureArithmetic(bid, js, unit.id, unit.name);
    CheckDayworkArithmetic(bid, js, unit.id, unit.name);
  }
  // Runs once, after the loop, because it reads the whole tree and needs no unit.
  CheckProjectWideTotals(bid, js);
  // Leaves the table on its first finding after all the appends.
  js.First();
}

}  // namespace checks::bidfile
