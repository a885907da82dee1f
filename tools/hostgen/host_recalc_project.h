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
  double total = 0;          // the unit's 工程总造价
  std::string summary_file;  // its recalculated summary database; empty when it has none
};

// 项目_工程项目 (from the project tree of `work`) and the two bill tables of all units, written afresh
// into the project summary database.
void WriteProjectTables(platform::db::Connection& summary, platform::db::Connection& work,
                        const std::vector<ProjectUnitTotal>& units);

}  // namespace hostgen
