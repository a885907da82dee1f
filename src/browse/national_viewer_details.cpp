// The national viewer's bill details, re-arranged by the kind of the pressed row.
#include "browse/national_viewer.h"

namespace browse {

namespace {

constexpr std::string_view kQuotaConsumption = "定额消耗量明细";
constexpr std::string_view kResourceConsumption = "工料机消耗量明细";

}  // namespace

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
