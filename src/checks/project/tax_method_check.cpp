// CheckTaxMethod: a unit whose fee summary still has a business-tax line was priced under the old tax
// method and must have its fees rebuilt before it is exported.
#include <algorithm>

#include "common/db_helpers.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "checks/project/check_support.h"
#include "checks/project/pre_export_checks.h"
#include "platform/text.h"

namespace checks::project {

namespace {

constexpr std::string_view kFeeSummary = "费用_专业汇总表";

// The summary database a row of the tree names: its unit's, or the project's own for an empty 工程号.
std::optional<std::string> SummaryDbOf(const ProjectUnderCheck& project, const std::string& number) {
  if (number.empty()) return std::string(project.project_dir) + "\\汇总库.DB";
  const std::optional<std::string> folder = UnitFolder(project.project_dir, number);
  if (!folder) return std::nullopt;
  return *folder + "\\汇总库.DB";
}

bool HasBusinessTaxLine(const ProjectUnderCheck& project, const std::string& number) {
  const std::optional<std::string> file = SummaryDbOf(project, number);
  if (!file) return false;
  platform::db::Connection unit_db;
  platform::db::TableCursor rows;
  if (!DbOpenFileCursor(unit_db, rows, *file, kFeeSummary, {"项目"}, "Sort")) return false;
  RequireColumns(rows, number.empty() ? std::string(kProjectSummaryOwner) : UnitOwner(number), kFeeSummary,
                 {"项目"});
  for (; !rows.eof(); rows.next()) {
    if (rows.text(0) == "营业税") return true;
  }
  return false;
}

}  // namespace

std::string CheckTaxMethod(const ProjectUnderCheck& project) {
  const std::optional<std::vector<ProjectUnit>> units = ReadProjectUnits(project.project_db, true);
  if (!units) return {};
  std::string report;
  const ScopedWindow progress =
      ScopedWindow::Progress("正在检查工程取费,请稍候...", std::max(1, static_cast<int>(units->size())));
  int position = 0;
  for (const ProjectUnit& unit : *units) {
    progress.Step(++position, unit.name);
    if (ContainsText(platform::Trim(unit.type), "拆除")) continue;  // demolition keeps its business tax
    if (HasBusinessTaxLine(project, platform::Trim(unit.number))) {
      report += "\n\r\n\r" + platform::Trim(unit.name) + " 此工程取费非一般计税法，请重建取费！\r\n";
    }
  }
  return report;
}

}  // namespace checks::project
