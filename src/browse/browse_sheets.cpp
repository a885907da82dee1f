// What the viewers of both browse windows share: choosing a node, the lazy opening of the sheets, the
// fee-standard tree clicks, the main items and the 编制说明 memo.
#include <string>

#include "browse/browse_window.h"
#include "platform/db/data_set.h"

namespace browse {

void BrowseWindow::TreeViewXmClick() {
  if (Loading()) return;
  const std::optional<std::string> kind = ChooseSelectedNode(TreeTable());
  if (!kind) return;
  ShowView(*kind == "定额");
  // Making the sheet active has opened it when the page changed; this opens it when it did not.
  RzPageControl1Change();
}

void BrowseWindow::RzPageControl1Change() {
  if (Loading() || !SqConXm.is_open()) return;
  const Sheet sheet = SheetOf(RzPageControl1.active_page());
  if (sheet == Sheet::kSm) {
    ShowCompileNotes();
    return;
  }
  const platform::forms::QueryRowSource* query = SheetQuery(sheet);
  if (query == nullptr || query->Active()) return;
  OpenSheet(sheet);
}

void BrowseWindow::OpenSharedSheet(Sheet sheet) {
  switch (sheet) {
    case Sheet::kFb:
      OpenUnitQuery(FDQueryFb, "清单表", {}, SelectedProjectId);
      RzPageControl2.SetActivePage(TabSheetGljFb);
      RzPageControl2Change();
      break;
    case Sheet::kCl:
      OpenUnitQuery(FDQueryCl, "工料机", {}, SelectedProjectId);
      RzPageControl4.SetActivePage(TabSheetCld);
      RzPageControl4Change();
      break;
    case Sheet::kPbCl: OpenUnitQuery(FDQueryPbCl, "甲方指定评标材料", {}, SelectedProjectId); break;
    case Sheet::kZgCl: OpenUnitQuery(FDQueryZgCl, "甲方指定暂估价材料", {}, SelectedProjectId); break;
    case Sheet::kXmInfo:
      FDQueryXmInfo.Open(SqConXm, "select rowid as id,* from 项目信息 where Mark='项目' order by Sort");
      break;
    case Sheet::kXmfy:
      FDQueryXmfy.Open(SqConXm, "select rowid as id,* from " + platform::db::QuoteIdentifier(TreeTable()) +
                                    " order by Sort");
      break;
    default: break;
  }
}

BrowseWindow::FeeTreeSheet BrowseWindow::FeeTreeOf(Sheet sheet) {
  switch (sheet) {
    case Sheet::kQf: return {&TreeViewQf, &FDQueryQf, "费用汇总"};
    case Sheet::kCs: return {&TreeViewCs, &FDQueryCs, "措施表"};
    case Sheet::kQtcs: return {&TreeViewZjCs, &FDQueryQtcs, "其他措施"};
    case Sheet::kQt: return {&TreeViewQt, &FDQueryQt, "其他项目"};
    case Sheet::kJrg: return {&TreeViewJrg, &FDQueryJrg, "计日工"};
    default: return {};
  }
}

void BrowseWindow::FeeTreeClick(Sheet sheet) {
  if (Loading()) return;
  const FeeTreeSheet fee = FeeTreeOf(sheet);
  platform::forms::TreeView& tree = *fee.tree;
  if (tree.Count() == 0) return;
  if (tree.selected() == nullptr) tree.Select(tree.NodeAt(1));
  if (tree.selected() != nullptr && tree.selected()->parent() == nullptr && tree.selected()->HasChildren()) {
    tree.Select(tree.selected()->children().front().get());
  }
  if (tree.selected() == nullptr) return;
  OpenUnitQuery(*fee.query, fee.table, tree.selected()->text, SelectedProjectId);
}

void BrowseWindow::TreeViewCsClick() {
  FeeTreeClick(Sheet::kCs);
  RzPageControl3Change();
}

void BrowseWindow::OpenMainItems(bool measures_need_fee_standard) {
  // Each row names its table, so the quota list finds the item itself rather than the first row that
  // shares its code.
  std::string sql =
      "select * from (select '清单表' as 来源表, * from 清单表 where 工程ID=?1 and Mark='项' and 主要清单=1 "
      "UNION "
      "select '措施表' as 来源表, * from 措施表 where 工程ID=?1 and Mark='项' and 主要清单=1";
  if (measures_need_fee_standard) sql += " and 取费标准ID<>0 and 取费标准ID<>'' and 取费标准ID is not null";
  sql += ") order by 来源表<>'清单表', Sort";
  FDQueryZyXm.Open(SqConXm, sql, {ProjectIdValue()});
}

void BrowseWindow::ShowCompileNotes() {
  RzMemo1.SetText({});
  platform::db::DataSet notes;
  notes.open(SqConXm, "select 内容 from 编制表 where 名称='编制说明' order by Sort");
  notes.first();
  if (!notes.eof()) RzMemo1.SetText(notes.field("内容").as_text());
}

}  // namespace browse
