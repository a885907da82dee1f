// The municipal road families: 市政工程 (the 2007 rules and the 2011 maintenance rules) and
// 市政工程_2014, each with its overview, features, divisions and per-kilometre lists.
#pragma once

#include <vector>

#include "indicators/indicator_lists.h"
#include "indicators/indicator_unit.h"
#include "platform/xml.h"

namespace indicators {

void WriteMunicipalIndicators(const IndicatorUnit& unit, platform::xml::Node family);
void WriteMunicipal2014Indicators(const IndicatorUnit& unit, platform::xml::Node family);

std::vector<IndicatorList> MunicipalLists();
std::vector<IndicatorList> Municipal2014Lists();

}  // namespace indicators
