// The national loader's project level: the move of the organisational measures that its
// post-processing runs (ImportGbProject itself is declared in gb_import.h).
#pragma once

#include "platform/db/connection.h"

namespace browse {

// Moves the 措施表 rows named "施工组织措施项目", or whose 计算方式 begins with the whole number 3, to
// 其他措施 (Sort 1, 2, 3 ... over the load, in 措施表's Sort order). The rows are collected first
// and then moved. Nothing moves when 其他措施 cannot be opened.
void MoveOrganisationalMeasures(platform::db::Connection& staging);

}  // namespace browse
