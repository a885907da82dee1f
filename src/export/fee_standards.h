// The first section of a unit, 取费标准: one 取费标准明细 per fee standard. Writing it also builds the
// unit's fee-standard state (UnitContext::fee_standards and the rest) that the later sections read.
#pragma once

#include <string>
#include <string_view>

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

// Writes the fee standards into the section element and rebuilds the unit's fee-standard state. In a
// bid export the unit's GxZb.Gf lists them (every line written, whatever the unit's own tables hold);
// otherwise the unit's fee tables of 000.gc [专业工程取费表] whose last row in Sort order carries a
// non-zero 费用, numbered 1, 2, ... in that order. A missing file, section or mapping entry reads as
// empty; a fee table that cannot be opened is passed over after "打开库出错".
void WriteFeeStandards(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// The exchange standard's 取费标准名称 of a fee-table key: its value in section "岚拓取费对应标准" +
// TaxMethodSuffix of the mapping file after the first "=" (the whole value without one); empty for a
// key that contains "汇总" (a summary table) or that the section lacks.
std::string ReadStandardFeeMapping(const ExportContext& job, const UnitContext& unit, std::string_view fee_table_key);

}  // namespace xml_export
