// The landscaping family 园林工程 (landscaping, its maintenance rules and classical architecture):
// overview, features, divisions and the per-square-metre lists.
#pragma once

#include <vector>

#include "indicators/indicator_lists.h"
#include "indicators/indicator_unit.h"
#include "platform/xml.h"

namespace indicators {

void WriteLandscapeIndicators(const IndicatorUnit& unit, platform::xml::Node family);

std::vector<IndicatorList> LandscapeLists();

}  // namespace indicators
