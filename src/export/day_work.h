// The day-work section, 计日工: a summary group (取费标准ID 0) with the unit's items merged by name,
// unit, price and rate, then one group per fee standard listing its items one by one.
#pragma once

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

// Writes the groups from 其他_计日工 of the unit's work database. The fee kind (费用类型) set by a
// heading row carries over into the following groups. A unit without 其他_计日工 shows "打开库出错" and
// its section stays empty.
void WriteDayWorkSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// The summary rows: items (Mark empty) grouped by 名称, 单位, 综合单价 and 费率 in that order, a group
// whose summed 综合合价 is 0 left out; numbered from counter + 1, the counter left at the last number.
void WriteDayWorkRows(const ExportContext& job, UnitContext& unit, platform::xml::Node group, int fee_kind,
                      int& counter);

}  // namespace xml_export
