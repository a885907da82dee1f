// The installation family (安装工程, and 安装工程_2015 for the rules that contain 安装2015): overview,
// features, the unit and division lists and the quantity list. Inside the family the 2015 variants are
// chosen by the rule as a whole: a longer rule text containing 安装2015 gets the other variants.
#pragma once

#include <vector>

#include "indicators/indicator_lists.h"
#include "indicators/indicator_unit.h"
#include "platform/xml.h"

namespace indicators {

// Fills the family element: 安装工程概况, 安装工程特征, 造价经济指标.
void WriteInstallIndicators(const IndicatorUnit& unit, platform::xml::Node family);

// The family's three lists, every variant included.
std::vector<IndicatorList> InstallLists();

}  // namespace indicators
