// The building family (土建工程): overview, features and the cost-indicator group with its four lists.
#pragma once

#include <vector>

#include "indicators/indicator_lists.h"
#include "indicators/indicator_unit.h"
#include "platform/xml.h"

namespace indicators {

// Fills the family element 土建工程: 土建工程概况, 土建工程特征, 造价经济指标.
void WriteBuildingIndicators(const IndicatorUnit& unit, platform::xml::Node family);

// The family's four lists, every variant included (what the mapping sections must feed).
std::vector<IndicatorList> BuildingLists();

}  // namespace indicators
