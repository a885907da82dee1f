// The project tree of a host's project: the table 工程项目 of its 工程库.DB, in the layout every host
// version writes, and the unit list 项目_工程项目 of its 汇总库.DB, which has the same columns.
#pragma once

#include <vector>

#include "hostgen/common/sqlite_file.h"

namespace hostgen {

inline constexpr const char* kProjectTreeTable = "工程项目";
inline constexpr const char* kUnitListTable = "项目_工程项目";

// KEY (the rowid), Sort, 工程号, 工程名称, 工程类型, 金额, LEVEL, PARENT, 序号, 备注.
const std::vector<ColumnSpec>& ProjectTreeColumns();

}  // namespace hostgen
