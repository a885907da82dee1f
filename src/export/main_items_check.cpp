// CheckMainItems: the notice of a control-price export on what is chosen as main list items and main
// materials, with the main-material codes chosen twice in one unit.
#include <algorithm>

#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "export/check_support.h"
#include "export/pre_export_checks.h"
#include "platform/text.h"

namespace xml_export {

namespace {

// The items of a bill table of the project summary marked as main items (by a note or a sign in the
// code); a table that cannot be opened counts none.
int CountMainItems(platform::db::Connection& project_db, std::string_view table) {
  platform::db::DataSet rows;
  if (!DbOpenTable(project_db, rows, table, "Sort")) return 0;
  RequireColumns(rows, kProjectSummaryOwner, table, {"Mark", "附注信息", "编号"});
  int count = 0;
  for (rows.first(); !rows.eof(); rows.next()) {
    if (rows.field("Mark").as_text() != "项") continue;
    const std::string code = platform::Trim(rows.field("编号").as_text());
    if (ContainsText(platform::Trim(rows.field("附注信息").as_text()), "主要项目") ||
        ContainsText(code, "*") || ContainsText(code, "★") || ContainsText(code, "◆")) {
      ++count;
    }
  }
  return count;
}

// The unit's resources chosen as main materials (the employer's and the provisional ones excepted):
// adds them to the count and a line for each code met before in the unit.
void CountMainMaterials(const std::string& project_dir, const ProjectUnit& unit, int& count,
                        std::vector<std::string>& duplicates) {
  constexpr std::string_view kTable = "工料机";
  const std::optional<std::string> folder = UnitFolder(project_dir, unit.number);
  if (!folder) return;
  platform::db::Connection unit_db;
  platform::db::DataSet rows;
  if (!DbOpenFileTable(unit_db, rows, *folder + "\\工程库.DB", kTable, "Sort")) return;
  RequireColumns(rows, UnitOwner(unit.number), kTable, {"Mark", "供应方", "输出", "编号"});
  std::vector<std::string> codes;
  for (rows.first(); !rows.eof(); rows.next()) {
    if (IsOneOf(rows.field("Mark").as_text(), {"合计", "分类", "配比", "普通砼", "泵送砼", "人工"})) continue;
    if (IsOneOf(rows.field("供应方").as_text(), {"甲供", "甲供暂估", "乙供暂估"})) continue;
    if (!rows.field("输出").as_bool()) continue;
    const std::string code = platform::Trim(rows.field("编号").as_text());
    if (std::find(codes.begin(), codes.end(), code) != codes.end()) {
      duplicates.push_back(unit.name + "：" + code + " ...主要材料编码重复");
    } else {
      codes.push_back(code);
    }
    ++count;
  }
}

}  // namespace

std::string CheckMainItems(ProjectExport& project) {
  const int items = CountMainItems(project.project_db, "预算_分部和措施表") +
                    CountMainItems(project.project_db, "预算_税前表");
  std::string report = "已选主要清单项目：" + std::to_string(items) + " 项\r\n";

  int materials = 0;
  std::vector<std::string> duplicates;
  if (const std::optional<std::vector<ProjectUnit>> units = ReadProjectUnits(project.project_db, false)) {
    for (const ProjectUnit& unit : *units) {
      if (!unit.number.empty()) CountMainMaterials(project.project_dir, unit, materials, duplicates);
    }
  }
  report += "已选主要材料：" + std::to_string(materials) + " 项\r\n" + ReportText(duplicates);
  if (duplicates.empty()) report += "\r\n\r\n说明：这只是一个提示，请点关闭，继续导出";
  return report;
}

}  // namespace xml_export
