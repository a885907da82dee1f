// The checks of a bid or control-price file on its own, each reading the file's staging database
// through one connection and appending its findings to one result table.
#pragma once

#include "platform/db/connection.h"
#include "platform/forms/mem_table.h"

namespace checks::bidfile {

// Bill and unit-price measure items whose 综合单价 is exactly 0, bill items first, each list numbered
// from 1 in Sort (清单单价为零).
void CheckZeroUnitPrices(platform::db::Connection& bid, platform::forms::MemTable& dj);

// Gaps of the general information (综合信息检查): the tree's levels, the notes sheet, unit-price
// measures, resource codes and contractor material quantities.
void CheckGeneralInfo(platform::db::Connection& bid, platform::forms::MemTable& zh);

// The calculation checks (计算错误检查): per unit project its totals and price arithmetic, then the
// totals of the whole project.
void RunCalculationChecks(platform::db::Connection& bid, platform::forms::MemTable& js);

}  // namespace checks::bidfile
