// The regional viewer: its project tree, the unit and project views, and the sheets opened its way
// (the fee-divided sheets through their fee-standard trees, 承包人主要材料 by the adjustment method).
#include <string>

#include "browse/regional_viewer.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

constexpr std::string_view kPriceInformationMethod = "造价信息差额调整法";

}  // namespace

void TFormReadZtb::BuildProjectTree(const std::string& folder) {
  BuildTreeFrom(
      folder, TreeTable(), [](platform::db::DataSet& row, bool) { return row.field("工程ID").as_text(); },
      [this] { TreeViewXmClick(); });
}

// Sets only which tabs show and which one is active; no sheet query is opened here.
void TFormReadZtb::ShowView(bool unit) {
  // A tab shows when both conditions agree: for a unit the sheets numbered below kUnitSheetCount,
  // for the project those from it upwards. Reordering the Sheet values would therefore change the
  // views.
  for (int i = 0; i < kSheetCount; ++i) SheetPage(static_cast<Sheet>(i)).tab_visible = (i < kUnitSheetCount) == unit;
  RzPageControl1.SetActivePage(unit ? TabSheetQfstd : TabSheetXmInfo);
}

void TFormReadZtb::OpenSheet(Sheet sheet) {
  switch (sheet) {
    case Sheet::kQfstd: OpenUnitQuery(FDQueryQfstd, "取费标准", {}, SelectedProjectId); break;
    case Sheet::kQf: case Sheet::kQtcs: case Sheet::kQt: case Sheet::kJrg:
      // Building the tree selects "0", the node FeeTreeClick then works from, so these two calls
      // cannot change places.
      BuildFeeStandardTree(*FeeTreeOf(sheet).tree);
      FeeTreeClick(sheet);
      break;
    case Sheet::kCs:
      BuildFeeStandardTree(TreeViewCs);
      TreeViewCsClick();
      // The tab is reset once the rows are in place, and the direct call fills its detail even if
      // the tab was already active.
      RzPageControl3.SetActivePage(TabSheetGljCs);
      RzPageControl3Change();
      break;
    case Sheet::kZyXm:
      OpenMainItems(true);
      RzPageControl5.SetActivePage(TabSheetGljZyXm);
      RzPageControl5Change();
      break;
    case Sheet::kFbrCl: OpenUnitQuery(FDQueryFbrCl, "发包人材料", {}, SelectedProjectId); break;
    case Sheet::kCbrCl: OpenContractorMaterials(); break;
    case Sheet::kQtXx: FDQueryQtXx.Open(SqConXm, "select rowid as id,* from 项目信息 where Mark='其他' order by Sort"); break;
    case Sheet::kQtFy: FDQueryQtFy.Open(SqConXm, "select rowid as id,* from 其他费用 order by Sort"); break;
    // Sheets without a case of their own, such as kFb or kCl, open the shared way.
    default: OpenSharedSheet(sheet); break;
  }
}

void TFormReadZtb::BuildFeeStandardTree(platform::forms::TreeView& tree) {
  tree.Clear();
  platform::forms::TreeNode& whole = tree.Add(&tree.Add(nullptr, "取费标准"), "0");
  platform::db::DataSet standards;
  standards.open(SqConXm, "select 取费标准ID from 取费标准 where 工程ID=? order by Sort", {ProjectIdValue()});
  for (standards.first(); !standards.eof(); standards.next()) tree.Add(&whole, standards.field("取费标准ID").as_text());
  tree.ExpandAll();
  // Index 1 is the "0" node under the 取费标准 root, present even when the select returns no rows.
  tree.Select(tree.NodeAt(1));
}

void TFormReadZtb::OpenContractorMaterials() {
  platform::db::DataSet methods;
  methods.open(SqConXm, "select 差额调整方法 from 差额调整方法 where 工程ID=? order by Sort", {ProjectIdValue()});
  methods.first();
  // A unit without a row takes the constant; a row with an empty text does not, and so gets the
  // 承包人材料_价格指数 list.
  const std::string method =
      methods.eof() ? std::string(kPriceInformationMethod) : methods.field("差额调整方法").as_text();
  RzPanel13.caption = method;
  const bool price_information = method == kPriceInformationMethod;
  SetContractorColumns(price_information);
  OpenUnitQuery(FDQueryCbrCl, price_information ? "承包人材料_信息差额" : "承包人材料_价格指数", {}, SelectedProjectId);
}

}  // namespace browse
