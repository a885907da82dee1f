// The layouts of the tables the host's recalculation makes, as the host declares them.
#pragma once

#include <string>

#include "hostgen/common/sqlite_file.h"

namespace hostgen {

// A fee table of the host's 取费表 layout under the given name (费用_专业汇总表, 费用_总价措施表 ...),
// with 清单计算式 last.
TableSpec FeeTableLayout(const std::string& name);
// 预算_系统值: one row per fee section, its values as "name=value" lines.
TableSpec SystemValuesLayout();
// 预算_配比机械分析: a header row per mix or machine, then its components.
TableSpec MixAnalysisLayout();
// 发包人材料: the materials and equipment the employer supplies.
TableSpec EmployerMaterialsLayout();
// 编制表: the sheets of a work database (the template's layout).
TableSpec SheetTableLayout();
// 项目_工程项目: the project tree as the summary database keeps it.
TableSpec ProjectTreeLayout();
// 项目_工程汇总 of the import's 工程汇总 column list.
TableSpec ProjectSummaryLayout();
// A bill summary table (预算_分部和措施表, 预算_税前表) of the import's 分部汇总 column list.
TableSpec BillSummaryLayout(const std::string& name);

}  // namespace hostgen
