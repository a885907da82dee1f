// The measure section, 措施项目: one 措施项目分部 per pass (the unit as a whole, then each fee standard),
// each with its unit-price measures (技术措施部分: measure items priced like bill items) and its
// total-price measures (其他措施部分: lump sums from the host's fee tables, or in a bid of a unit imported
// from a tender file, the tender's own rows with the bid's amounts).
#pragma once

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

void WriteMeasureSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// The 技术措施部分 of one pass: the rows of 预算_分部和措施表 from its row 单价措施项目 on.
void WriteUnitPriceMeasures(const ExportContext& job, UnitContext& unit, platform::xml::Node pass_element,
                            const FeeStandardPass& pass);

// The 其他措施部分 of one pass.
void WriteTotalPriceMeasures(const ExportContext& job, UnitContext& unit, platform::xml::Node pass_element,
                             const FeeStandardPass& pass);

}  // namespace xml_export
