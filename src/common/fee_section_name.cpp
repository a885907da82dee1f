/*
 * Looks up two mappings that chain: the fee table the first gives is the second's key, and an
 * empty one stays empty.
 */
#include "common/fee_section_name.h"

std::string UnitPriceFeeTableOfFeeStandard(const IniSnapshot& mapping, std::string_view fee_standard_name) {
  if (fee_standard_name.empty()) return {};
  return mapping.Read("取费标准对应岚拓单价取费", fee_standard_name);
}

std::string SectionNameOfFeeTable(const IniSnapshot& mapping, std::string_view fee_table) {
  if (fee_table.empty()) return {};
  return mapping.Read("岚拓取费对应岚拓段名", fee_table);
}
