// CheckListFeeFormat: a tender must be priced in the list-method format; a unit whose total fee table
// has a line 项目费用计价合计 was set up in the resource-method bid format.
#include <algorithm>

#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "checks/project/check_support.h"
#include "checks/project/pre_export_checks.h"
#include "platform/text.h"

namespace checks::project {

std::string CheckListFeeFormat(const ProjectUnderCheck& project) {
  constexpr std::string_view kTable = "费用_工程总价表";
  platform::db::DataSet rows;
  if (!DbOpenTable(project.project_db, rows, kTable, "Sort")) return {};
  RequireColumns(rows, kProjectSummaryOwner, kTable, {"Mark", "项目输出"});
  std::vector<std::string> lines;
  std::string unit_name;
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::string line_name = rows.field("项目输出").as_text();
    if (rows.field("Mark").as_text() == "工程") {
      unit_name = line_name;
    } else if (platform::Trim(unit_name) == "工程项目汇总") {
      continue;  // the project's own total block
    } else if (ContainsText(line_name, "项目费用计价合计")) {
      const std::string line = "【" + unit_name + "】：可能存在工料法投标格式，请返回工程检查取费格式！";
      if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
    }
  }
  if (lines.empty()) return {};
  return "投标工程取费格式必须是【清单法投标格式】，请检查以下工程：\r\n\r\n" + ReportText(lines);
}

}  // namespace checks::project
