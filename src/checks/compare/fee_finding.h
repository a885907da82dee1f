// A finding of the fee tab (五统一取费检查), every column given.
#pragma once

#include <string>

#include "platform/forms/mem_table.h"
#include "platform/db/connection.h"

namespace checks::compare {

struct FeeFinding {
  std::string unit_id;      // 工程ID
  std::string unit_name;    // 工程名称
  std::string fee_id;       // 取费标准ID
  std::string category;     // 费用类别
  std::string code;         // 序号
  std::string name;         // 名称
  std::string rate;         // 费率, as text
  std::string error;        // 错误类型
  std::string wrong;        // 错误项
  std::string right;        // 正确项
  std::string tender_line;  // 招标数据
  std::string place;        // 记录
  std::string solution;     // 解决方案
};

void AppendFeeFinding(platform::forms::MemTable& qfw, const FeeFinding& finding);

// Steps 4 and 5 of the fee comparison: the rates of the fee-summary lines, and the lump-sum measures.
void CompareFeeSummaryRates(platform::db::Connection& bid, platform::db::Connection& tender,
                            platform::forms::MemTable& qfw);
void CompareLumpSumMeasures(platform::db::Connection& bid, platform::db::Connection& tender,
                            platform::forms::MemTable& qfw);

}  // namespace checks::compare
