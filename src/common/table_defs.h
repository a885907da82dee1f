// The column lists of the tables the import designs itself (all other tables it fills are copies of
// template tables), and their creation. Every list starts with Sort, the column that orders the rows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// List "工程汇总" (54 columns): 项目_工程汇总 of a project's summary database.
const std::vector<std::string>& ProjectSummarySpecs();
// List "招标费率表" (5 columns).
const std::vector<std::string>& TenderRateSpecs();
// List "费用汇总" (11 columns): 招标_费用汇总.
const std::vector<std::string>& FeeSummarySpecs();
// List "总价措施" (12 columns): 招标_总价措施 and 招标_其他项目.
const std::vector<std::string>& LumpSumMeasureSpecs();
// List "招标_计日工" (10 columns).
const std::vector<std::string>& DayWorkSpecs();
// List "分部汇总" (82 columns): 预算_分部和措施表 and 预算_税前表 of a unit's summary database.
const std::vector<std::string>& DivisionSummarySpecs();

// The FieldSpec texts for a kind: the list of every selector that the kind contains, tested in the
// order "工程汇总", "招标费率表", "费用汇总", "总价措施" or "招标_其他项目", "招标_计日工", "分部汇总"
// ("项目_工程汇总" selects 工程汇总). A kind with no selector gives an empty list.
std::vector<std::string> TableSpecsForKind(std::string_view kind);

// Replaces the table in the file (created when missing) by an empty table with the columns of the
// kind. Returns whether the table exists afterwards; DbCreateTable has shown "建表错误" when not.
bool CreateTableBySpec(std::string_view file, std::string_view table, std::string_view kind);
