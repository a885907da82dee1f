// The frame shared by the municipal and landscaping families: overview, features, then 造价经济指标
// with 工程经济指标 (the unit's cost lines and its divisions), a quantity list and a resource list,
// each block a table run by the list and overview engines.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "indicators/indicator_lists.h"
#include "indicators/unit_overview.h"
#include "platform/xml.h"

namespace indicators {

struct FamilyLayout {
  std::string_view overview_element;
  std::span<const OverviewRow> overview;
  std::string_view features_element;
  std::span<const OverviewRow> features;
  std::span<const ListRow> divisions;  // with 分项造价, 造价, 占总造价比例
  std::string_view quantity_list;
  std::span<const ListRow> quantities;
  std::span<const ListAttribute> quantity_shape;
  std::string_view resource_list;
  std::span<const ListRow> resources;
  std::span<const ListAttribute> resource_shape;
};

void WriteLayoutFamily(const FamilyLayout& layout, const IndicatorUnit& unit, platform::xml::Node family);

// The lists of a layout (for the mapping).
std::vector<IndicatorList> LayoutLists(const FamilyLayout& layout);

}  // namespace indicators
