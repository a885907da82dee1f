// The overview-and-features sheet the host keeps for a unit of a kind that has one (a row of the
// unit's 编制表 named after the kind), and the mapping sections that name its cells: the features
// section named by the sheet, the overview section by the sheet and "_概况". Column 1 of the sheet
// holds the labels, column 2 the values; the keys are those the unit's indicator family reads of
// [工程概况] and [工程特征].
#pragma once

#include <string>
#include <vector>

#include "hostgen/common/ini_text.h"

namespace hostgen {

struct RecalcUnit;

// The ten sections, two per sheet.
std::vector<IniSection> UnitSheetMappingSections();

// The sheet's bytes for a unit of the kind with the overview and feature values as its 000.GC holds
// them: an empty overview value becomes the placeholder of its archive key ("%建设单位%") or a planted
// text, an empty feature a planted text or number, so that the sheet is complete. Empty for a kind
// without a sheet.
std::string UnitSheetBlob(const std::string& unit_kind, const std::string& unit_ini);

// Writes the unit's sheet into 编制表 of its work database (the table made when missing; the rows of
// other kinds' sheets removed, as a unit whose kind changed no longer shows them). A unit of a kind
// without a sheet is left as it is.
void WriteUnitSheet(RecalcUnit& unit);

}  // namespace hostgen
