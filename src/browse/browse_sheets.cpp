// What the sheets of both browse windows share: the main items, the 编制说明 memo and the detail
// tables under the grids.
#include <string>

#include "browse/browse_window.h"
#include "platform/db/data_set.h"

namespace browse {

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

void BrowseWindow::SplitDetail(const platform::forms::QueryRowSource& query, platform::forms::MemTable& table,
                               std::string_view column, DetailKind kind) {
  if (!query.Active()) return;
  FillDetailTable(table, kind, query.FieldText(column));
}

void BrowseWindow::FillQuotaList() {
  if (!FDQueryZyXm.Active()) return;
  DefineQuotaListTable(MemTableEhZyXmDe);
  const std::string table = FDQueryZyXm.FieldText(kSourceTableColumn);
  if (FDQueryZyXm.RecordCount() == 0 || (table != "清单表" && table != "措施表")) return;
  platform::db::DataSet rows;
  rows.open(SqConXm,
            "select Mark, 编号, 名称, 单位, 工程量 from " + table + " where 工程ID=?1 and Sort>(select Sort from " +
                table + " where KEY=?2) order by Sort",
            {ProjectIdValue(), FDQueryZyXm.FieldValue("KEY")});
  int position = 0;
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::string mark = rows.field("Mark").as_text();
    if (mark == "描述") continue;
    if (mark != "定额") break;
    MemTableEhZyXmDe.Append();
    MemTableEhZyXmDe.SetNumber("Sort", ++position);
    for (const char* field : {"编号", "名称", "单位", "工程量", "Mark"}) {
      MemTableEhZyXmDe.SetText(field, rows.field(field).as_text());
    }
    MemTableEhZyXmDe.Post();
  }
  MemTableEhZyXmDe.First();
}

}  // namespace browse
