// CheckMainItems: the notice of a control-price export on what is chosen as main list items and main
// materials, with the main-material codes chosen twice in one unit.
#include <unordered_set>

#include "common/db_helpers.h"
#include "common/text_helpers.h"
#include "checks/project/check_support.h"
#include "checks/project/pre_export_checks.h"
#include "platform/text.h"

namespace checks::project {

namespace {

// The items of a bill table of the project summary marked as main items (by a note or a sign in the
// code); a table that cannot be opened counts none.
int CountMainItems(platform::db::Connection& project_db, std::string_view table) {
  platform::db::TableCursor rows;
  if (!DbOpenCursor(project_db, rows, table, {"Mark", "附注信息", "编号"}, "Sort")) return 0;
  RequireColumns(rows, kProjectSummaryOwner, table, {"Mark", "附注信息", "编号"});
  int count = 0;
  for (; !rows.eof(); rows.next()) {
    if (rows.text(0) != "项") continue;
    const std::string code = platform::Trim(rows.text(2));
    if (ContainsText(platform::Trim(rows.text(1)), "主要项目") || ContainsText(code, "*") ||
        ContainsText(code, "★") || ContainsText(code, "◆")) {
      ++count;
    }
  }
  return count;
}

// The unit's resources chosen as main materials (the employer's and the provisional ones excepted):
// adds them to the count and a line for each code met before in the unit.
void CountMainMaterials(std::string_view project_dir, const ProjectUnit& unit, int& count,
                        std::vector<std::string>& duplicates) {
  constexpr std::string_view kTable = "工料机";
  const std::optional<std::string> folder = UnitFolder(project_dir, unit.number);
  if (!folder) return;
  platform::db::Connection unit_db;
  platform::db::TableCursor rows;
  if (!DbOpenFileCursor(unit_db, rows, *folder + "\\工程库.DB", kTable, {"Mark", "供应方", "输出", "编号"}, "Sort"))
    return;
  RequireColumns(rows, UnitOwner(unit.number), kTable, {"Mark", "供应方", "输出", "编号"});
  std::unordered_set<std::string> codes;
  for (; !rows.eof(); rows.next()) {
    if (IsOneOf(rows.text(0), {"合计", "分类", "配比", "普通砼", "泵送砼", "人工"})) continue;
    if (IsOneOf(rows.text(1), {"甲供", "甲供暂估", "乙供暂估"})) continue;
    if (!rows.value(2).as_bool()) continue;
    std::string code = platform::Trim(rows.text(3));
    if (codes.contains(code)) {
      duplicates.push_back(unit.name + "：" + code + " ...主要材料编码重复");
    } else {
      codes.insert(std::move(code));
    }
    ++count;
  }
}

}  // namespace

std::string CheckMainItems(const ProjectUnderCheck& project) {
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

}  // namespace checks::project
