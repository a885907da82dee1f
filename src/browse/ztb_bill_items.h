// The bill rows of a regional unit (部, 项, 描述, 定额) that the bill section and the technical
// measures both write, into 清单表 or 措施表.
#pragma once

#include <cstdint>
#include <string_view>

#include "browse/staging_load.h"
#include "platform/db/connection.h"
#include "platform/xml.h"

namespace browse {

// Writes the rows of the 分部, 清单项目 and 定额项目 children of the node into the table, depth first
// in document order; other children are skipped. The tax-exempt flag is a running value: it starts as
// given and each 分部 child replaces it (from its 是否税前项目) before its own children are read, so a
// later sibling item takes that 分部's value. Each call shows the one progress window for its own
// children and closes it at its end, also when the load ends inside. Nothing for a null node or a
// table that cannot be opened.
void ImportZtbBillItems(platform::db::Connection& staging, std::int64_t project_id, std::string_view table,
                        bool tax_exempt, platform::xml::Node node);
// The same rows through a table the caller holds open.
void WriteZtbBillItems(StagingRows& rows, std::int64_t project_id, bool tax_exempt, platform::xml::Node node);

}  // namespace browse
