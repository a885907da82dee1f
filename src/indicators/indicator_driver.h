// The indicator block of a unit project: the family chosen by the unit's quota rule, its values taken
// from the unit's summary tables through the family's two mapping sections, and the family element
// appended to the container (指标分析 or 指标分析2013) and filled by the family writer.
#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "unitdata/unit_data.h"
#include "indicators/indicator_lists.h"
#include "indicators/indicator_unit.h"
#include "indicators/unit_overview.h"
#include "platform/xml.h"

namespace indicators {

using FamilyWriter = void (*)(const IndicatorUnit& unit, platform::xml::Node family);

struct IndicatorFamily {
  std::span<const std::string_view> rule_texts;  // the rule contains any of them
  std::string_view cost_section;                 // mapping section run on 指标_造价表
  std::string_view resource_section;             // mapping section run on 指标_工料表
  std::string_view element;                      // the family element
  FamilyWriter writer;                           // fills the family element
  std::vector<IndicatorList> (*lists)();         // the lists the family writes (what the mapping feeds)
  std::vector<OverviewRow> (*sheet_rows)();      // its overview and feature rows (what the unit sheet feeds)
};

// The six families in the order they are tested.
std::span<const IndicatorFamily> IndicatorFamilies();

// The first family one of whose texts the rule contains (as stored: no trimming, no case folding);
// null when none does.
const IndicatorFamily* FamilyOfQuotaRule(std::string_view quota_rule);

// What the block of one unit was made of: the family (null when none matched) and its values.
struct UnitIndicators {
  const IndicatorFamily* family = nullptr;
  IndicatorValues values;
};

// Writes the unit's indicator block under `container`. The values live for this call alone, so
// nothing of an earlier unit reaches this one. A mapping line the unit's tables cannot answer raises
// ExportDataError before anything is appended. `today` (year-MM-DD) is the date of an empty date.
UnitIndicators WriteIndicators(const xml_export::ExportContext& job, xml_export::UnitContext& unit,
                               platform::xml::Node container, std::string_view today);
// As above, today being the system clock's date.
void WriteIndicators(const xml_export::ExportContext& job, xml_export::UnitContext& unit,
                     platform::xml::Node container);

}  // namespace indicators
