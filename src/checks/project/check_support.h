// What the export's project checks share: the units of the project tree, the folder of a unit, the
// columns a table must have, and how a check report is put together.
//
// The checks only read. A unit's database is opened only when its file exists (DbOpenFileTable), so no
// check creates one; a unit whose 工程号 is not one plain folder name is passed over like a unit without
// databases, so a stored name can never lead a check out of the project folder.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/db/table_cursor.h"
#include "unitdata/unit_data.h"

namespace checks::project {

// A row of the project tree 项目_工程项目, its values as stored.
struct ProjectUnit {
  std::string number;  // 工程号: the unit's folder inside the project folder
  std::string name;    // 工程名称
  std::string type;    // 工程类型 (the unit's quota rule); read only when asked for
};

// The rows of 项目_工程项目 of the project's summary database in Sort order, with 工程类型 when
// `with_type`. nullopt, after the message "打开库出错", when the table cannot be opened. A column the
// table lacks raises ExportDataError (when it has rows).
std::optional<std::vector<ProjectUnit>> ReadProjectUnits(platform::db::Connection& project_db,
                                                         bool with_type);

// The unit's folder: the project folder, a backslash and the 工程号; nullopt when the 工程号 is not one
// plain folder name (the empty one included).
std::optional<std::string> UnitFolder(std::string_view project_dir, std::string_view number);

// Who owns a table, as ExportDataError names it.
inline constexpr std::string_view kProjectSummaryOwner = "项目汇总库";
using xml_export::UnitOwner;

// Raises ExportDataError naming the owner, the database's file, the table and the first column the
// open rows lack ("数据库出错（单位工程 51：…/51/工程库.DB）：表 工料机 缺少列 输出"). A
// table without rows lacks nothing: no value of it is read.
void RequireColumns(const platform::db::DataSet& rows, std::string_view owner, std::string_view table,
                    std::initializer_list<std::string_view> columns);
// The same for a walk just opened (at its first row).
void RequireColumns(const platform::db::TableCursor& rows, std::string_view owner, std::string_view table,
                    std::initializer_list<std::string_view> columns);

// A number as a check reads it from a column: a stored number as it is, a text by its leading number
// (blanks skipped, "3.41%" reads 3.41, a text without one reads 0).
double NumberOf(const platform::db::Field& field);

// The text of a list of finding lines: each line followed by CR LF.
std::string ReportText(const std::vector<std::string>& lines);

}  // namespace checks::project
