// The BoQ section, 分部分项: the unit's ordinary bill (预算_分部和措施表, up to its class row
// 单价措施项目) and then its pre-tax bill (预算_税前表, gathered under a division 税前项目), with their
// divisions, items, quotas, consumption and analysis.
#pragma once

#include <string_view>

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

void WriteBoqSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// One bill table into the section; `pre_tax` marks every division it makes and names its wrapper.
void WriteBoqTable(const ExportContext& job, UnitContext& unit, platform::xml::Node section, std::string_view table,
                   bool pre_tax);

}  // namespace xml_export
