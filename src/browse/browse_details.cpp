// The detail tables under the grids of 分部分项, 单价措施, 主要清单 and 材料价格 in both windows: the
// multi-line columns of the current row unfolded, and the quotas of a main item.
#include <string>

#include "browse/browse_window.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

// The first detail page shows 工料机分析表 in the regional window and 子目单价计算 in the national one;
// the national consumption tables show 不计价材料 in place of the supplier.
struct DetailColumns {
  // Views a string literal of DetailColumnsOf, so it stays valid after that function has returned;
  // a view of a temporary string would not.
  std::string_view first_column;
  DetailKind first;
  DetailKind consumption;
  DetailKind parts;
};

DetailColumns DetailColumnsOf(WindowStandard standard) {
  if (standard == WindowStandard::kNational) {
    return {"子目单价计算", DetailKind::kUnitPriceBuildup, DetailKind::kUnpricedConsumption,
            DetailKind::kUnpricedParts};
  }
  return {"工料机分析表", DetailKind::kAnalysis, DetailKind::kConsumption, DetailKind::kMaterialParts};
}

}  // namespace

// Fills the page in front from the query's current row and leaves the other pages with their
// former rows until they are brought forward. OpenSharedSheet also calls this itself, after it has
// opened the query.
void BrowseWindow::RzPageControl2Change() {
  const DetailColumns details = DetailColumnsOf(standard_.window);
  const platform::forms::TabSheet* page = RzPageControl2.active_page();
  if (page == &TabSheetGljFb) SplitDetail(FDQueryFb, MemTableGljFb, details.first_column, details.first);
  if (page == &TabSheetDeFb) SplitDetail(FDQueryFb, MemTableEhDeFFb, "定额信息", DetailKind::kQuotaInfo);
  if (page == &TabSheetXxlFb) SplitDetail(FDQueryFb, MemTableEhXxlFb, "定额消耗量明细", details.consumption);
}

void BrowseWindow::RzPageControl3Change() {
  const DetailColumns details = DetailColumnsOf(standard_.window);
  const platform::forms::TabSheet* page = RzPageControl3.active_page();
  if (page == &TabSheetGljCs) SplitDetail(FDQueryCs, MemTableEhGljCs, details.first_column, details.first);
  if (page == &TabSheetDeCs) SplitDetail(FDQueryCs, MemTableEhDeFCs, "定额信息", DetailKind::kQuotaInfo);
  if (page == &TabSheetXxlCs) SplitDetail(FDQueryCs, MemTableEhXxlCs, "定额消耗量明细", details.consumption);
}

void BrowseWindow::RzPageControl4Change() {
  if (RzPageControl4.active_page() == &TabSheetCld) {
    SplitDetail(FDQueryCl, MemTableEhCld, "材料明细", DetailColumnsOf(standard_.window).parts);
  }
}

void BrowseWindow::RzPageControl5Change() {
  const DetailColumns details = DetailColumnsOf(standard_.window);
  const platform::forms::TabSheet* page = RzPageControl5.active_page();
  if (page == &TabSheetGljZyXm) SplitDetail(FDQueryZyXm, MemTableGljZyXm, details.first_column, details.first);
  if (page == &TabSheetZyXmDe) FillQuotaList();
}

void BrowseWindow::SplitDetail(const platform::forms::QueryRowSource& query, platform::forms::MemTable& table,
                               std::string_view column, DetailKind kind) {
  // With the query closed there is no row to unfold; the table is then left as it stands, not
  // emptied.
  if (!query.Active()) return;
  FillDetailTable(table, kind, query.FieldText(column));
}

// Lists the quotas that follow the current main item in the item's own table. The row names that
// table and its KEY, and the KEY gives the Sort value after which reading starts.
void BrowseWindow::FillQuotaList() {
  if (!FDQueryZyXm.Active()) return;
  DefineQuotaListTable(MemTableEhZyXmDe);
  const std::string table = FDQueryZyXm.FieldText(kSourceTableColumn);
  // The name is joined into the SQL text below, since a table cannot be bound as a value; the two
  // names written here are the ones let through.
  if (FDQueryZyXm.RecordCount() == 0 || (table != "清单表" && table != "措施表")) return;
  platform::db::DataSet rows;
  rows.open(SqConXm,
            "select Mark, 编号, 名称, 单位, 工程量 from " + table + " where 工程ID=?1 and Sort>(select Sort from " +
                table + " where KEY=?2) order by Sort",
            {ProjectIdValue(), FDQueryZyXm.FieldValue("KEY")});
  int position = 0;
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::string mark = rows.field("Mark").as_text();
    // The quotas of an item end at the first row that is neither 描述 nor 定额, which is why the query
    // must be in Sort order. Marks 描述, 定额, 定额, 项, 定额 after the item give two rows, numbered 1 and
    // 2; the last 定额 belongs to the next item.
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
