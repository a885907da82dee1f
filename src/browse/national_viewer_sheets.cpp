// The national viewer: its project tree, the unit and project views with their moving sheets, and the
// sheets opened on all rows of the unit.
#include <string>

#include "browse/national_viewer.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

// A root and a 单项工程 (no Mark) stand for the whole construction project, whose lists carry 工程ID 0.
std::string GbNodeId(platform::db::DataSet& row, bool top_level) {
  if (top_level || row.field("Mark").as_text().empty()) return "0";
  return row.field("工程ID").as_text();
}

// Where 材料价格 and 甲方指定评标材料 stand among the eighteen pages in each view.
constexpr std::size_t kUnitMaterialsIndex = 8;
constexpr std::size_t kProjectMaterialsIndex = 16;

}  // namespace

void TFormReadZtb_Gb::BuildGbProjectTree(const std::string& folder) {
  BuildTreeFrom(folder, TreeTable(), GbNodeId, [this] { TreeViewXmClick(); });
}

void TFormReadZtb_Gb::ShowView(bool unit) {
  HideUnusedSheets();
  for (platform::forms::TabSheet* page : {&TabSheetQf, &TabSheetFb, &TabSheetCs, &TabSheetZyXm, &TabSheetQtcs,
                                          &TabSheetQt, &TabSheetZgCl}) {
    page->tab_visible = unit;
  }
  for (platform::forms::TabSheet* page : {&TabSheetXmInfo, &TabSheetXmfy, &TabSheetSm}) page->tab_visible = !unit;
  TabSheetCl.tab_visible = true;
  TabSheetPbCl.tab_visible = true;
  const std::size_t materials = unit ? kUnitMaterialsIndex : kProjectMaterialsIndex;
  RzPageControl1.MovePage(TabSheetCl, materials);
  RzPageControl1.MovePage(TabSheetPbCl, materials + 1);
  RzPageControl1.SetActivePage(unit ? TabSheetQf : TabSheetXmInfo);
}

void TFormReadZtb_Gb::OpenSheet(Sheet sheet) {
  switch (sheet) {
    case Sheet::kQf: OpenUnitQuery(FDQueryQf, "费用汇总", {}, SelectedProjectId); break;
    case Sheet::kCs:
      OpenUnitQuery(FDQueryCs, "措施表", {}, SelectedProjectId);
      RzPageControl3.SetActivePage(TabSheetGljCs);
      RzPageControl3Change();
      break;
    case Sheet::kZyXm:
      OpenMainItems(false);
      RzPageControl5.SetActivePage(TabSheetGljZyXm);
      RzPageControl5Change();
      break;
    case Sheet::kQtcs: OpenUnitQuery(FDQueryQtcs, "其他措施", {}, SelectedProjectId); break;
    case Sheet::kQt: OpenUnitQuery(FDQueryQt, "其他项目", {}, SelectedProjectId); break;
    case Sheet::kJrg: OpenUnitQuery(FDQueryJrg, "计日工", {}, SelectedProjectId); break;
    // 取费标准, 发包人材料, 承包人主要材料, 项目其他信息 and 项目其他费用 never show here.
    case Sheet::kQfstd: case Sheet::kFbrCl: case Sheet::kCbrCl: case Sheet::kQtXx: case Sheet::kQtFy: break;
    default: OpenSharedSheet(sheet); break;
  }
}

}  // namespace browse
