// The project level of the host's recalculation.
#pragma once

#include <string>
#include <vector>

#include "platform/db/connection.h"

namespace hostgen {

// A recalculated unit as the project tables take it.
struct ProjectUnitTotal {
  std::string folder;        // 工程号
  std::string name;          // 工程名称
  std::string quota_rule;    // [工程档案] 定额规则 of its 000.GC: its 工程类型 in the project tables
  double total = 0;          // the unit's 工程总造价
  double safety = 0;         // 安全文明施工费
  double provisional = 0;    // 暂估价 (the materials supplied as 暂估)
  double statutory_and_tax = 0;  // 规费、税金
  std::string summary_file;  // its recalculated summary database; empty when it has none
};

// 项目_工程项目 (from the project tree of `work`), the two bill tables and 费用_工程总价表 of all units,
// written afresh into the project summary database; 项目_工程汇总 made from the tree where the import
// wrote none, else its units' and groups' amounts recalculated.
void WriteProjectTables(platform::db::Connection& summary, platform::db::Connection& work,
                        const std::vector<ProjectUnitTotal>& units);

}  // namespace hostgen
