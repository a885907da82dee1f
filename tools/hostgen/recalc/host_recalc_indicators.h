// The host's indicator tables of a unit (指标_造价表, 指标_工料表) and the mapping sections that read
// them: a mapping line names the row by the indicator element and the column by the attribute it feeds.
#pragma once

#include <string>
#include <vector>

#include "hostgen/common/ini_text.h"
#include "hostgen/common/sqlite_file.h"

namespace hostgen {

struct RecalcUnit;
struct FeeFigures;

TableSpec IndicatorCostLayout();      // 指标_造价表
TableSpec IndicatorResourceLayout();  // 指标_工料表

// The indicator mapping sections of GxZb.QnSys: for every family whose lists are written, its cost
// section over 指标_造价表 and its resource section over 指标_工料表, a line for every key.
std::vector<IniSection> IndicatorMappingSections();

// Writes the unit's two indicator tables from its figures, its bills and its resources; the rows are
// those of the unit's family (by its quota rule); an indicator the unit has nothing for has no row.
void WriteIndicatorTables(RecalcUnit& unit, const FeeFigures& whole);

}  // namespace hostgen
