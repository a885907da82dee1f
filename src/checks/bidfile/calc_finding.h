// A finding of the calculation checks: a declared amount against the amount computed from its parts.
#pragma once

#include <string>
#include <string_view>

#include "checks/compare/precheck_numbers.h"
#include "checks/compare/staging_rows.h"
#include "platform/db/connection.h"
#include "platform/forms/mem_table.h"

namespace checks::bidfile {

// The calculation checks read the staging rows and compare amounts as the comparisons do.
using checks::compare::AmountsDiffer;
using checks::compare::CheckAmount;
using checks::compare::StagingRows;
using platform::db::Connection;
using platform::db::Value;
using platform::forms::MemTable;

struct CalcFinding {
  std::string unit_id;    // 工程ID
  std::string unit_name;  // 工程名称
  std::string fee_id;     // 取费标准ID
  std::string code;       // 编号
  std::string name;       // 名称
  std::string category;   // 费用类别
  double declared = 0;    // 投标金额, rounded
  double computed = 0;    // 计算金额, rounded
  std::string_view error;     // 错误类型
  std::string_view place;     // 记录
  std::string_view solution;  // 解决方案
  // 差值 is declared minus computed rounded to cents; the zero tests of the project totals show 0.
  bool zero_difference = false;
};

// Appends the finding to MemTableJs.
void AppendCalcFinding(platform::forms::MemTable& js, const CalcFinding& finding);

// The rounded amount in the first column of the first row of a statement (0 without a row or value).
double QueryAmount(platform::db::Connection& db, std::string_view sql,
                   std::initializer_list<platform::db::Value> values = {});

void CheckItemPriceArithmetic(platform::db::Connection& bid, platform::forms::MemTable& js,
                              const std::string& table, const std::string& unit_id, const std::string& unit_name);
void CheckLumpSumMeasureArithmetic(platform::db::Connection& bid, platform::forms::MemTable& js,
                                   const std::string& unit_id, const std::string& unit_name);
void CheckDayworkArithmetic(platform::db::Connection& bid, platform::forms::MemTable& js, const std::string& unit_id,
                            const std::string& unit_name);
void CheckProjectWideTotals(platform::db::Connection& bid, platform::forms::MemTable& js);

}  // namespace checks::bidfile
