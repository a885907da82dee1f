// The regional loader's top level: a whole 建设项目 into the staging database (project information,
// notes, other fees, the project tree, every unit project), then the renumbering of the loaded rows.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/db/connection.h"
#include "platform/xml.h"

namespace browse {

// The whole load of one file. Opens `connection` on the database (on failure: "汇总库打开失败，请尝试
// 重新计算！", nothing written, load_ok stays 0), writes the project level without a transaction and
// every unit in its own transaction, post-processes (Sort = rowid everywhere, KEY of the bill tables,
// 主要清单 0/1, OO of the items, 工程ID of every 工程项目 row) and sets load_ok to 1 at its end.
// LoadError (a required attribute missing) and DbError end the load where they occur.
void ImportZtbProject(platform::db::Connection& connection, const std::string& database, platform::xml::Node root,
                      int& load_ok);

// The attribute rows of 招标信息, 招标控制价信息 or 投标信息 into 项目信息, in the fixed attribute order.
void ImportZtbPartyInfo(platform::db::Connection& connection, platform::xml::Node element);
// The rows of 项目其他信息: 编制说明 (blanks around it ignored) into 编制表, the others into 项目信息.
void ImportZtbOtherInfo(platform::db::Connection& connection, platform::xml::Node element);
// The rows of 项目其他费用 into 其他费用.
void ImportZtbOtherFees(platform::db::Connection& connection, platform::xml::Node element);

// One unit project: its 工程项目 row (工程ID = its rowid), then its sections in one transaction.
void ImportZtbUnitProject(platform::db::Connection& connection, platform::xml::Node unit, const std::string& serial,
                          std::int64_t parent_key);
// 取费标准 of a unit into 取费标准 (是否默认取费 stored as 1/0).
void ImportZtbFeeStandards(platform::db::Connection& connection, std::int64_t project_id, platform::xml::Node element);
// 费用汇总 of a unit: each part with its 取费标准ID through ImportZtbFeeSummaryRows.
void ImportZtbFeeSummary(platform::db::Connection& connection, std::int64_t project_id, platform::xml::Node element);
// The rows of one fee-summary part into 费用汇总, depth first: a row element that holds 费用汇总明细
// children is followed at once by the rows of its children, at any depth.
void ImportZtbFeeSummaryRows(platform::db::Connection& connection, std::int64_t project_id,
                             std::string_view fee_standard_id, platform::xml::Node element);

// The renumbering at the end of a load, shared by both standards: Sort = rowid in every table a load
// fills, KEY = rowid and 主要清单 0 unless 1 in 清单表 and 措施表, and OO of their 项 rows (措施表 also
// restarting with a new 取费标准ID).
void RenumberStagingRows(platform::db::Connection& connection);

}  // namespace browse
