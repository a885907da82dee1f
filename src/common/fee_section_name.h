// The section name under which the import files the rows of a fee standard (the 名称 of its 段 rows,
// the 专业取费 of the tender's lines), and which the export matches them by.
#pragma once

#include <string>
#include <string_view>

#include "common/ini_snapshot.h"

// The fee standard's unit-price fee table (section "取费标准对应岚拓单价取费" of the mapping file, by
// the 取费标准名称), then that table's section name (section "岚拓取费对应岚拓段名"). Empty when the
// name is empty or the mapping lacks either entry.
std::string UnitPriceFeeTableOfFeeStandard(const IniSnapshot& mapping, std::string_view fee_standard_name);
std::string SectionNameOfFeeTable(const IniSnapshot& mapping, std::string_view fee_table);
