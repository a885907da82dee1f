#include "export/project_tree_units.h"

#include "common/db_helpers.h"
#include "platform/db/data_set.h"

namespace xml_export {

std::optional<std::vector<ProjectTreeUnit>> ReadProjectTreeUnits(platform::db::Connection& project_db) {
  platform::db::DataSet rows;
  if (!DbOpenTable(project_db, rows, "项目_工程项目", "Sort")) return std::nullopt;
  auto text = [&rows](std::string_view column) {
    return rows.has_field(column) ? rows.field(column).as_text() : std::string();
  };
  std::vector<ProjectTreeUnit> units;
  for (rows.first(); !rows.eof(); rows.next()) units.push_back({text("工程号"), text("工程名称"), text("工程类型")});
  return units;
}

}  // namespace xml_export
