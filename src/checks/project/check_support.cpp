/*
 * Gives the project checks their common steps: listing the units of a project, finding a unit's
 * folder, and reading columns and numbers under fixed rules. ReadProjectUnits guards its own
 * columns through RequireColumns before it reads a row, and the checks can guard their tables the
 * same way. Failures travel by two routes: a table that cannot be opened or a folder name that is
 * refused gives nullopt, while a missing column throws.
 */
#include "checks/project/check_support.h"

#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "platform/db/error.h"
#include "platform/shared_folders/paths.h"
#include "unitdata/unit_data.h"

namespace checks::project {

std::optional<std::vector<ProjectUnit>> ReadProjectUnits(platform::db::Connection& project_db,
                                                         bool with_type) {
  constexpr std::string_view kTable = "项目_工程项目";
  platform::db::DataSet rows;
  if (!DbOpenTable(project_db, rows, kTable, "Sort")) return std::nullopt;
  // 工程类型 is demanded only when it will be read, so a project table without it still serves callers
  // that pass false; their units keep an empty type.
  if (with_type) {
    RequireColumns(rows, kProjectSummaryOwner, kTable, {"工程号", "工程名称", "工程类型"});
  } else {
    RequireColumns(rows, kProjectSummaryOwner, kTable, {"工程号", "工程名称"});
  }
  std::vector<ProjectUnit> units;
  for (rows.first(); !rows.eof(); rows.next()) {
    ProjectUnit unit{rows.field("工程号").as_text(), rows.field("工程名称").as_text(), ""};
    if (with_type) unit.type = rows.field("工程类型").as_text();
    units.push_back(std::move(unit));
  }
  return units;
}

std::optional<std::string> UnitFolder(std::string_view project_dir, std::string_view number) {
  // The test comes before the number is joined into a path: "51" under "D:\P" gives "D:\P\51".
  if (!platform::IsPlainName(number)) return std::nullopt;
  return std::string(project_dir) + "\\" + std::string(number);
}

void RequireColumns(const platform::db::DataSet& rows, std::string_view owner, std::string_view table,
                    std::initializer_list<std::string_view> columns) {
  if (rows.record_count() == 0) return;
  for (const std::string_view column : columns) {
    if (!rows.has_field(column))
      throw xml_export::MissingColumnError(
          owner, rows.connection() ? rows.connection()->shown_file() : std::string(), table, column);
  }
}

void RequireColumns(const platform::db::TableCursor& rows, std::string_view owner, std::string_view table,
                    std::initializer_list<std::string_view> columns) {
  if (rows.eof()) return;
  // An empty name means that no column is missing.
  const std::string missing = rows.first_missing(columns);
  if (!missing.empty()) throw xml_export::MissingColumnError(owner, rows.shown_file(), table, missing);
}

double NumberOf(const platform::db::Field& field) {
  const platform::db::Value& value = field.value();
  // A stored number skips the text route, so it loses nothing to formatting and parsing.
  if (value.is_number()) return value.as_double();
  return LeadingNumber(value.as_text());
}

std::string ReportText(const std::vector<std::string>& lines) {
  // An empty list gives an empty text, without a line break.
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

}  // namespace checks::project
