// What the tree rows of the national loader share: the cost columns of a tree row and the order key
// of the next row of 工程项目_Gb.
#pragma once

#include <cstdint>
#include <string_view>

#include "browse/staging_load.h"
#include "platform/db/connection.h"
#include "platform/xml.h"

namespace browse {

// The cost columns of a tree row from the first SummaryOfCost child of the owner, each when present;
// with_total also writes Total into 总造价 first (the project row).
void SetSummaryOfCost(StagingRows& rows, platform::xml::Node owner, bool with_total);

// One more than the Sort of the table's last row in Sort order, taken as a whole number (1 for an
// empty table or a last Sort of none).
std::int64_t NextSort(platform::db::Connection& staging, std::string_view table);

}  // namespace browse
