// The national viewer: its project tree, the unit and project views with their moving sheets, and the
// lazy opening of each sheet's query on all rows of the unit.
#include <string>

#include "browse/readztb_gb.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

// A root and a 单项工程 (no Mark) stand for the whole construction project, whose lists carry 工程ID 0.
std::string GbNodeId(platform::db::DataSet& row, bool top_level) {
  // A top-level row gives "0" before its Mark is read. Below it, an empty Mark also gives "0",
  // while a row with Mark "定额" and 工程ID "12" gives "12".
  if (top_level || row.field("Mark").as_text().empty()) return "0";
  return row.field("工程ID").as_text();
}

// Where 材料价格 and 甲方指定评标材料 stand among the eighteen pages in each view.
constexpr std::size_t kUnitMaterialsIndex = 8;
constexpr std::size_t kProjectMaterialsIndex = 16;

}  // namespace

void TFormReadZtb_Gb::BuildGbProjectTree(const std::string& folder) {
  BuildTreeFrom(folder, "工程项目_Gb", GbNodeId, [this] { TreeViewXmClick(); });
}

// Turns a node choice into a view: the unit sheets when the kind is "定额", otherwise the project
// lists. Without a kind the current view stays as it is.
void TFormReadZtb_Gb::TreeViewXmClick() {
  if (Loading()) return;
  const std::optional<std::string> kind = ChooseSelectedNode("工程项目_Gb");
  if (!kind) return;
  HideUnusedSheets();
  const bool unit = *kind == "定额";
  for (platform::forms::TabSheet* page : {&TabSheetQf, &TabSheetFb, &TabSheetCs, &TabSheetZyXm, &TabSheetQtcs,
                                          &TabSheetQt, &TabSheetZgCl}) {
    page->tab_visible = unit;
  }
  for (platform::forms::TabSheet* page : {&TabSheetXmInfo, &TabSheetXmfy, &TabSheetSm}) page->tab_visible = !unit;
  TabSheetJrg.tab_visible = false;
  TabSheetCl.tab_visible = true;
  TabSheetPbCl.tab_visible = true;
  // TabSheetCl and TabSheetPbCl serve both views, so they are moved instead of hidden: the targets
  // are 8 and 9 for a unit, 16 and 17 for the project.
  const std::size_t materials = unit ? kUnitMaterialsIndex : kProjectMaterialsIndex;
  RzPageControl1.MovePage(TabSheetCl, materials);
  RzPageControl1.MovePage(TabSheetPbCl, materials + 1);
  RzPageControl1.SetActivePage(unit ? TabSheetQf : TabSheetXmInfo);
  // Called directly so that the query opens even if the same page was active before; a repeated
  // call finds the query active and returns.
  RzPageControl1Change();
}

// Opens a sheet's query on first need. An active query is left alone, so after a change of node
// the old rows stay unless that query was closed first.
void TFormReadZtb_Gb::RzPageControl1Change() {
  if (Loading() || !SqConXm.is_open()) return;
  const Sheet sheet = SheetOf(RzPageControl1.active_page());
  if (sheet == Sheet::kSm) {
    ShowCompileNotes();
    return;
  }
  platform::forms::QueryRowSource* query = SheetQuery(sheet);
  if (query == nullptr || query->Active()) return;
  switch (sheet) {
    case Sheet::kQf: OpenUnitQuery(FDQueryQf, "费用汇总", {}, SelectedProjectId); break;
    case Sheet::kFb:
      OpenUnitQuery(FDQueryFb, "清单表", {}, SelectedProjectId);
      // The query is opened first because the detail tab is filled from its current row; the
      // direct call below fills it even if this tab was already active.
      RzPageControl2.SetActivePage(TabSheetGljFb);
      RzPageControl2Change();
      break;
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
    case Sheet::kCl:
      OpenUnitQuery(FDQueryCl, "工料机", {}, SelectedProjectId);
      RzPageControl4.SetActivePage(TabSheetCld);
      RzPageControl4Change();
      break;
    case Sheet::kPbCl: OpenUnitQuery(FDQueryPbCl, "甲方指定评标材料", {}, SelectedProjectId); break;
    case Sheet::kZgCl: OpenUnitQuery(FDQueryZgCl, "甲方指定暂估价材料", {}, SelectedProjectId); break;
    // This statement and the one for kXmfy take no project id, so their rows do not depend on the
    // chosen node.
    case Sheet::kXmInfo:
      FDQueryXmInfo.Open(SqConXm, "select rowid as id,* from 项目信息 where Mark='项目' order by Sort");
      break;
    case Sheet::kXmfy: FDQueryXmfy.Open(SqConXm, "select rowid as id,* from 工程项目_Gb order by Sort"); break;
    // Sheets that never show here.
    case Sheet::kQfstd: case Sheet::kFbrCl: case Sheet::kCbrCl: case Sheet::kQtXx: case Sheet::kQtFy:
    case Sheet::kSm: case Sheet::kNone: break;
  }
}

// The measures have a detail grid of their own, which must follow the new fee choice.
void TFormReadZtb_Gb::TreeViewCsClick() {
  FeeTreeClick(Sheet::kCs);
  RzPageControl3Change();
}

}  // namespace browse
