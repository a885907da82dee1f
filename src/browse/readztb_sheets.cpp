// The regional viewer: choosing a node of the project tree, the lazy opening of each sheet's query,
// the fee-standard trees and the sheets with statements of their own.
#include <string>

#include "browse/readztb.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

using platform::forms::QueryRowSource;
using platform::forms::TreeView;

// Both the default for a unit without a recorded method and the value that selects the 承包人材料_信息差额
// list.
constexpr std::string_view kPriceInformationMethod = "造价信息差额调整法";

}  // namespace

void TFormReadZtb::BuildProjectTree(const std::string& folder) {
  // Each node records its row's own 工程ID here; the top-level flag is ignored.
  BuildTreeFrom(
      folder, "工程项目", [](platform::db::DataSet& row, bool) { return row.field("工程ID").as_text(); },
      [this] { TreeViewXmClick(); });
}

void TFormReadZtb::TreeViewXmClick() {
  if (Loading()) return;
  const std::optional<std::string> kind = ChooseSelectedNode("工程项目");
  if (!kind) return;
  const bool unit = *kind == "定额";
  // Sheets numbered below kUnitSheetCount belong to the unit view, so the order of the Sheet
  // values matters. With 13 unit sheets, number 12 shows for a unit and number 13 for the project.
  for (int i = 0; i < kSheetCount; ++i) SheetPage(static_cast<Sheet>(i)).tab_visible = (i < kUnitSheetCount) == unit;
  RzPageControl1.SetActivePage(unit ? TabSheetQfstd : TabSheetXmInfo);
  RzPageControl1Change();
}

void TFormReadZtb::RzPageControl1Change() {
  if (Loading() || !SqConXm.is_open()) return;
  const Sheet sheet = SheetOf(RzPageControl1.active_page());
  if (sheet == Sheet::kSm) {
    ShowCompileNotes();
    return;
  }
  QueryRowSource* query = SheetQuery(sheet);
  // Skipping an active query also keeps a return to the sheet from rebuilding its fee tree, which
  // would put the user's selection back to "0".
  if (query == nullptr || query->Active()) return;
  switch (sheet) {
    case Sheet::kQfstd: OpenUnitQuery(FDQueryQfstd, "取费标准", {}, SelectedProjectId); break;
    case Sheet::kQf: case Sheet::kQtcs: case Sheet::kQt: case Sheet::kJrg:
      // The tree is built before the click handler runs, because BuildFeeStandardTree leaves "0"
      // selected for it to act on.
      BuildFeeStandardTree(*FeeTreeOf(sheet).tree);
      FeeTreeClick(sheet);
      break;
    case Sheet::kCs:
      BuildFeeStandardTree(TreeViewCs);
      TreeViewCsClick();
      // TreeViewCsClick has already refreshed the detail tab that was active; choosing
      // TabSheetGljCs afterwards calls for one more refresh.
      RzPageControl3.SetActivePage(TabSheetGljCs);
      RzPageControl3Change();
      break;
    case Sheet::kFb:
      OpenUnitQuery(FDQueryFb, "清单表", {}, SelectedProjectId);
      RzPageControl2.SetActivePage(TabSheetGljFb);
      RzPageControl2Change();
      break;
    case Sheet::kZyXm:
      OpenMainItems(true);
      RzPageControl5.SetActivePage(TabSheetGljZyXm);
      RzPageControl5Change();
      break;
    case Sheet::kCl:
      OpenUnitQuery(FDQueryCl, "工料机", {}, SelectedProjectId);
      RzPageControl4.SetActivePage(TabSheetCld);
      RzPageControl4Change();
      break;
    case Sheet::kPbCl: OpenUnitQuery(FDQueryPbCl, "甲方指定评标材料", {}, SelectedProjectId); break;
    case Sheet::kZgCl: OpenUnitQuery(FDQueryZgCl, "甲方指定暂估价材料", {}, SelectedProjectId); break;
    case Sheet::kFbrCl: OpenUnitQuery(FDQueryFbrCl, "发包人材料", {}, SelectedProjectId); break;
    case Sheet::kCbrCl: OpenContractorMaterials(); break;
    case Sheet::kXmInfo: FDQueryXmInfo.Open(SqConXm, "select rowid as id,* from 项目信息 where Mark='项目' order by Sort"); break;
    case Sheet::kXmfy: FDQueryXmfy.Open(SqConXm, "select rowid as id,* from 工程项目 order by Sort"); break;
    case Sheet::kQtXx: FDQueryQtXx.Open(SqConXm, "select rowid as id,* from 项目信息 where Mark='其他' order by Sort"); break;
    case Sheet::kQtFy: FDQueryQtFy.Open(SqConXm, "select rowid as id,* from 其他费用 order by Sort"); break;
    case Sheet::kSm: case Sheet::kNone: break;
  }
}

// The "0" node is added even when the unit has no standards, so there is a node to select. For the
// IDs "1" and "2" the nodes run 取费标准, "0", "1", "2", and NodeAt(1) is "0".
void TFormReadZtb::BuildFeeStandardTree(TreeView& tree) {
  tree.Clear();
  // This reference is held across the later Add calls, so adding nodes must not move existing
  // ones.
  platform::forms::TreeNode& whole = tree.Add(&tree.Add(nullptr, "取费标准"), "0");
  platform::db::DataSet standards;
  standards.open(SqConXm, "select 取费标准ID from 取费标准 where 工程ID=? order by Sort", {ProjectIdValue()});
  for (standards.first(); !standards.eof(); standards.next()) tree.Add(&whole, standards.field("取费标准ID").as_text());
  tree.ExpandAll();
  tree.Select(tree.NodeAt(1));
}

void TFormReadZtb::TreeViewQfClick() { FeeTreeClick(Sheet::kQf); }
void TFormReadZtb::TreeViewCsClick() {
  FeeTreeClick(Sheet::kCs);
  RzPageControl3Change();
}
void TFormReadZtb::TreeViewZjCsClick() { FeeTreeClick(Sheet::kQtcs); }
void TFormReadZtb::TreeViewQtClick() { FeeTreeClick(Sheet::kQt); }
void TFormReadZtb::TreeViewJrgClick() { FeeTreeClick(Sheet::kJrg); }

// The first row by Sort decides the method. With no row it is 造价信息差额调整法 and the list is
// 承包人材料_信息差额; a different text, even an empty one, leads to 承包人材料_价格指数.
void TFormReadZtb::OpenContractorMaterials() {
  platform::db::DataSet methods;
  methods.open(SqConXm, "select 差额调整方法 from 差额调整方法 where 工程ID=? order by Sort", {ProjectIdValue()});
  methods.first();
  const std::string method =
      methods.eof() ? std::string(kPriceInformationMethod) : methods.field("差额调整方法").as_text();
  RzPanel13.caption = method;
  const bool price_information = method == kPriceInformationMethod;
  SetContractorColumns(price_information);
  OpenUnitQuery(FDQueryCbrCl, price_information ? "承包人材料_信息差额" : "承包人材料_价格指数", {}, SelectedProjectId);
}

}  // namespace browse
