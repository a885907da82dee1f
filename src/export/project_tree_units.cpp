/*
 * Reads the project tree's rows into plain structs, either over a connection the caller already
 * holds or from the summary database of a project folder. The folder variant opens its own
 * read-only connection, looks for the table and then hands over to the first reader. Failure is
 * nullopt in both, so an empty vector means a table without rows.
 */
#include "export/project_tree_units.h"

#include <algorithm>
#include <exception>

#include "common/db_helpers.h"
#include "platform/db/data_set.h"
#include "platform/shared_folders/name_in_any_case.h"
#include "platform/shared_folders/paths.h"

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

std::optional<std::vector<ProjectTreeUnit>> ReadProjectTreeUnitsOf(const std::filesystem::path& project_dir) {
  try {
    platform::db::Connection project_db;
    project_db.open(platform::PathText(platform::EntryInAnyCase(project_dir, "汇总库.DB")),
                    platform::db::OpenMode::kReadOnly);
    const std::vector<std::string> tables = project_db.table_names();
    // Tested first because ReadProjectTreeUnits shows a message for a table it cannot open, and
    // this variant has to stay silent.
    if (std::find(tables.begin(), tables.end(), "项目_工程项目") == tables.end()) return std::nullopt;
    return ReadProjectTreeUnits(project_db);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace xml_export
