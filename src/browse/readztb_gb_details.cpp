// The national viewer's detail grids: the unit-price build-up, the quota information and the
// consumption of the current bill row, the parts of a resource, the quotas of a main item; and the
// re-arrangement of the bill details by the kind of the pressed row.
#include "browse/readztb_gb.h"

namespace browse {

namespace {

constexpr std::string_view kQuotaConsumption = "定额消耗量明细";
constexpr std::string_view kResourceConsumption = "工料机消耗量明细";

}  // namespace

void TFormReadZtb_Gb::RzPageControl2Change() {
  const platform::forms::TabSheet* page = RzPageControl2.active_page();
  if (page == &TabSheetGljFb) SplitDetail(FDQueryFb, MemTableGljFb, "子目单价计算", DetailKind::kUnitPriceBuildup);
  if (page == &TabSheetDeFb) SplitDetail(FDQueryFb, MemTableEhDeFFb, "定额信息", DetailKind::kQuotaInfo);
  if (page == &TabSheetXxlFb) {
    SplitDetail(FDQueryFb, MemTableEhXxlFb, "定额消耗量明细", DetailKind::kUnpricedConsumption);
  }
}

void TFormReadZtb_Gb::RzPageControl3Change() {
  const platform::forms::TabSheet* page = RzPageControl3.active_page();
  if (page == &TabSheetGljCs) SplitDetail(FDQueryCs, MemTableEhGljCs, "子目单价计算", DetailKind::kUnitPriceBuildup);
  if (page == &TabSheetDeCs) SplitDetail(FDQueryCs, MemTableEhDeFCs, "定额信息", DetailKind::kQuotaInfo);
  if (page == &TabSheetXxlCs) {
    SplitDetail(FDQueryCs, MemTableEhXxlCs, "定额消耗量明细", DetailKind::kUnpricedConsumption);
  }
}

void TFormReadZtb_Gb::RzPageControl4Change() {
  if (RzPageControl4.active_page() == &TabSheetCld) {
    SplitDetail(FDQueryCl, MemTableEhCld, "材料明细", DetailKind::kUnpricedParts);
  }
}

void TFormReadZtb_Gb::RzPageControl5Change() {
  const platform::forms::TabSheet* page = RzPageControl5.active_page();
  if (page == &TabSheetGljZyXm) {
    SplitDetail(FDQueryZyXm, MemTableGljZyXm, "子目单价计算", DetailKind::kUnitPriceBuildup);
  }
  if (page == &TabSheetZyXmDe) FillQuotaList();
}

void TFormReadZtb_Gb::ArrangeBillDetails(const platform::forms::QueryRowSource& query,
                                         platform::forms::PageControl& details, platform::forms::TabSheet& analysis,
                                         platform::forms::TabSheet& quota_info, platform::forms::TabSheet& consumption) {
  if (query.FieldText("Mark") == "定额") {
    const std::string previous_caption = consumption.caption;
    analysis.tab_visible = true;
    quota_info.tab_visible = true;
    consumption.caption = kQuotaConsumption;
    // Back from the one sheet of an item: the quota starts on its build-up; else the user's sheet stays.
    if (previous_caption == kResourceConsumption) details.SetActivePage(analysis);
    return;
  }
  analysis.tab_visible = false;
  quota_info.tab_visible = false;
  consumption.caption = kResourceConsumption;
  details.SetActivePage(consumption);
}

void TFormReadZtb_Gb::DBGridEhFbMouseDown() {
  ArrangeBillDetails(FDQueryFb, RzPageControl2, TabSheetGljFb, TabSheetDeFb, TabSheetXxlFb);
  RzPageControl2Change();
}

void TFormReadZtb_Gb::DBGridEhCsMouseDown() {
  ArrangeBillDetails(FDQueryCs, RzPageControl3, TabSheetGljCs, TabSheetDeCs, TabSheetXxlCs);
  RzPageControl3Change();
}

}  // namespace browse
