// CheckUnitPriceMeasures: under the unit-price measures a division must hold list items; a quota hung
// directly under a division cannot be written as a measure item.
#include "checks/check_report.h"
#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "export/check_support.h"
#include "export/pre_export_checks.h"

namespace xml_export {

std::string CheckUnitPriceMeasures(ProjectExport& project) {
  constexpr std::string_view kTable = "预算_分部和措施表";
  platform::db::DataSet rows;
  if (!DbOpenTable(project.project_db, rows, kTable, "Sort")) return {};
  RequireColumns(rows, kProjectSummaryOwner, kTable, {"Mark", "名称"});
  struct Row {
    std::string mark, name;
  };
  std::vector<Row> walk;
  for (rows.first(); !rows.eof(); rows.next())
    walk.push_back({rows.field("Mark").as_text(), rows.field("名称").as_text()});

  std::vector<std::string> findings;
  std::string unit_name;
  std::string class_name;
  for (std::size_t i = 0; i < walk.size(); ++i) {
    const Row& row = walk[i];
    if (row.mark == "工程") {
      unit_name = row.name;
    } else if (row.mark == "类") {
      class_name = row.name;
    } else if (row.mark == "部" && ContainsText(class_name, "单价措施") && i + 1 < walk.size() &&
               walk[i + 1].mark == "定额") {
      findings.push_back(unit_name + "：" + row.name);
    }
  }
  const std::string report = ReportText(findings);
  if (!report.empty()) ::ShowCheckReport(report, "单价措施分部下面不能直接挂定额，请检查以下分部：");
  return report;
}

}  // namespace xml_export
