// CheckUnitPriceMeasures: under the unit-price measures a division must hold list items; a quota hung
// directly under a division cannot be written as a measure item.
#include "checks/check_report.h"
#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "checks/project/check_support.h"
#include "checks/project/pre_export_checks.h"

namespace checks::project {

std::string CheckUnitPriceMeasures(const ProjectUnderCheck& project) {
  constexpr std::string_view kTable = "预算_分部和措施表";
  // The project's table holds every unit's rows: walked once, two columns, a row at a time.
  platform::db::TableCursor rows;
  if (!DbOpenCursor(project.project_db, rows, kTable, {"Mark", "名称"}, "Sort")) return {};
  RequireColumns(rows, kProjectSummaryOwner, kTable, {"Mark", "名称"});

  std::vector<std::string> findings;
  std::string unit_name;
  std::string class_name;
  std::string division;  // a unit-price measure division just read, as its finding line would name it
  for (; !rows.eof(); rows.next()) {
    const std::string mark = rows.text(0);
    if (!division.empty() && mark == "定额") findings.push_back(division);
    division.clear();
    if (mark == "工程") {
      unit_name = rows.text(1);
    } else if (mark == "类") {
      class_name = rows.text(1);
    } else if (mark == "部" && ContainsText(class_name, "单价措施")) {
      division = unit_name + "：" + rows.text(1);
    }
  }
  const std::string report = ReportText(findings);
  if (!report.empty()) ::ShowCheckReport(report, "单价措施分部下面不能直接挂定额，请检查以下分部：");
  return report;
}

}  // namespace checks::project
