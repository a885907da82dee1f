// The staging database ztb.db of the browse windows: one definition of its tables and columns, from
// which the host's template is written (kdxml init-host) and tests make staging databases of their own.
//
// A load copies the template into a fresh staging folder and fills it from one exchange file; the
// viewers and the pre-check window read it with SQL. The declared types decide how SQLite stores the
// texts the loaders give (a loader hands every attribute over as its text):
//   kText     texts stay texts, so 费用类别, 序号, 编号 and 取费标准ID compare as the file wrote them
//             ("费用类别='1'", "取费标准ID<>0 and 取费标准ID<>''", "序号 not like '%.%'");
//   kNumber   amounts, prices and quantities that readers compare with 0 or add up (综合单价, 合价,
//             金额, 总造价, 数量, 工程量, 单价): a text that reads as a number is stored as that number
//             ("0.00" becomes 0), any other text is kept as it is;
//   kInteger  工程ID, KEY, PARENT, LEVEL and Sort: joins and tree walks follow them as integers;
//   kBoolean  主要清单, 是否税前项目, 是否默认取费: "true"/"false" are stored as 1/0 by the data set,
//             so "主要清单=1" selects the main items and the post-processing keeps them;
//   kRowKey   KEY of the two project trees: the rowid, assigned when a row is added.
// Multi-line columns (材料明细, 项目特征, 工料机分析表 ...) are kText: lines end with CR LF and their
// fields are joined by FieldSeparator (common/material_memo.h).
#pragma once

#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/table_spec.h"

namespace staging {

// The file name of the staging database, in the staging folder and (as the template) in the program
// folder.
inline constexpr std::string_view kStagingDbName = "ztb.db";

namespace staging_type {
inline constexpr std::string_view kText = "TEXT";
inline constexpr std::string_view kNumber = "NUMERIC";
inline constexpr std::string_view kInteger = "INTEGER";
inline constexpr std::string_view kBoolean = "BOOLEAN";
inline constexpr std::string_view kRowKey = "INTEGER PRIMARY KEY";
}  // namespace staging_type

// A table of the staging database: its layout (every column's type one of staging_type) and whether
// its rows carry the 工程ID of their unit project (indexed on it).
struct StagingTable : platform::db::TableSpec {
  bool per_unit = false;
};

// Every table of the staging database, in the order they are created.
const std::vector<StagingTable>& StagingTables();

// The table of that name (exact), or null.
const StagingTable* FindStagingTable(std::string_view name);

// Creates every table and index on the connection's database, which must hold none of them yet.
// platform::db::DbError on failure.
void CreateStagingSchema(platform::db::Connection& connection);

}  // namespace staging
