// The fee-summary section, 费用汇总: one 费用汇总分部 per fee standard pass (the unit as a whole first),
// each with its cost lines. The lines are the host's summary rows translated through the mapping file,
// or, in a bid of a unit imported from a tender file, the tender's own lines with the bid's amounts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

void WriteFeeSummary(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// What the mapping file says of a summary line's name: its fee category (section 费用对照及使用要求表,
// 0 when missing), its exchange name (section 费用标准名称, the name itself when empty) and its fee code
// (section "费用代号" + TaxMethodSuffix, empty when missing).
struct FeeLineStandard {
  std::int32_t category = 0;
  std::string name;
  std::string code;
};
FeeLineStandard FeeCodeStandardName(const ExportContext& job, const UnitContext& unit, std::string_view name);

}  // namespace xml_export
