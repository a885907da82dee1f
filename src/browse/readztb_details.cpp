// The regional viewer's detail grids: the multi-line columns of the current row of 分部分项, 单价措施,
// 主要清单 and 材料价格 unfolded below their grids, and the quotas of a main item.
#include "browse/readztb.h"

namespace browse {

void TFormReadZtb::RzPageControl2Change() {
  const platform::forms::TabSheet* page = RzPageControl2.active_page();
  if (page == &TabSheetGljFb) SplitDetail(FDQueryFb, MemTableGljFb, "工料机分析表", DetailKind::kAnalysis);
  if (page == &TabSheetDeFb) SplitDetail(FDQueryFb, MemTableEhDeFFb, "定额信息", DetailKind::kQuotaInfo);
  if (page == &TabSheetXxlFb) SplitDetail(FDQueryFb, MemTableEhXxlFb, "定额消耗量明细", DetailKind::kConsumption);
}

void TFormReadZtb::RzPageControl3Change() {
  const platform::forms::TabSheet* page = RzPageControl3.active_page();
  if (page == &TabSheetGljCs) SplitDetail(FDQueryCs, MemTableEhGljCs, "工料机分析表", DetailKind::kAnalysis);
  if (page == &TabSheetDeCs) SplitDetail(FDQueryCs, MemTableEhDeFCs, "定额信息", DetailKind::kQuotaInfo);
  if (page == &TabSheetXxlCs) SplitDetail(FDQueryCs, MemTableEhXxlCs, "定额消耗量明细", DetailKind::kConsumption);
}

void TFormReadZtb::RzPageControl4Change() {
  if (RzPageControl4.active_page() == &TabSheetCld) {
    SplitDetail(FDQueryCl, MemTableEhCld, "材料明细", DetailKind::kMaterialParts);
  }
}

void TFormReadZtb::RzPageControl5Change() {
  const platform::forms::TabSheet* page = RzPageControl5.active_page();
  if (page == &TabSheetGljZyXm) SplitDetail(FDQueryZyXm, MemTableGljZyXm, "工料机分析表", DetailKind::kAnalysis);
  if (page == &TabSheetZyXmDe) FillQuotaList();
}

}  // namespace browse
