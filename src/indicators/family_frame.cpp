/*
 * Writes the indicator block of a family described by a FamilyLayout, so that such a family needs
 * tables and element names but no writer of its own. WriteLayoutFamily builds the elements, and
 * LayoutLists reports the same four lists for the mapping.
 */
#include "indicators/family_frame.h"

namespace indicators {

namespace {

// The second attribute is 造价 in these families, not 单方造价.
constexpr ListAttribute kCostLineShape[] = {
    {"金额", "1"}, {"造价", "2"}, {"占总造价比例", "3", ValueForm::kPercent}};
// Differs from the cost lines only in the name of the first attribute; the key suffixes are the
// same 1, 2 and 3.
constexpr ListAttribute kDivisionShape[] = {
    {"分项造价", "1"}, {"造价", "2"}, {"占总造价比例", "3", ValueForm::kPercent}};

}  // namespace

// The cost lines and both shapes above are fixed for these families; everything else comes from
// the layout.
void WriteLayoutFamily(const FamilyLayout& layout, const IndicatorUnit& unit, platform::xml::Node family) {
  WriteOverviewRows(family.AddChild(layout.overview_element), layout.overview, unit);
  WriteOverviewRows(family.AddChild(layout.features_element), layout.features, unit);
  platform::xml::Node group = family.AddChild("造价经济指标");
  platform::xml::Node economic = group.AddChild("工程经济指标");
  WriteIndicatorList(economic.AddChild("单位工程经济指标"), UnitCostLines(), kCostLineShape, unit);
  WriteIndicatorList(economic.AddChild("分部分项和单价措施经济指标"), layout.divisions, kDivisionShape, unit);
  WriteIndicatorList(group.AddChild(layout.quantity_list), layout.quantities, layout.quantity_shape, unit);
  WriteIndicatorList(group.AddChild(layout.resource_list), layout.resources, layout.resource_shape, unit);
}

// Keep in step with WriteLayoutFamily. The spans view the layout's tables without copying them, so
// those tables must outlive the result.
std::vector<IndicatorList> LayoutLists(const FamilyLayout& layout) {
  return {{UnitCostLines(), kCostLineShape, false},
          {layout.divisions, kDivisionShape, false},
          {layout.quantities, layout.quantity_shape, true},
          {layout.resources, layout.resource_shape, true}};
}

}  // namespace indicators
