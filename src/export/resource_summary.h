// The resource summary, 工料机汇总: one 工料机子目 per resource of the unit's 工料机 (which ones and
// with which prices depends on the kind of file), with the composition of its mixes and machines from
// the host's analysis 预算_配比机械分析.
#pragma once

#include "unitdata/unit_data.h"
#include "platform/xml.h"

namespace xml_export {

void WriteResourceSummary(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// 工料类型 of a Mark: 1 人工; 2 材料, 商品砼, 泵商砼 (and the mixes 配比, 普通砼, 泵送砼 when
// `mixes_are_materials`); 3 机械; 4 物料; 5 主材; 6 设备; 7 费用; the first the Mark contains wins; else 0.
int MarkKindCode(std::string_view mark, bool mixes_are_materials);

// 工料类型 of a resource: its kind by the first of 人工 / 材料 and the concretes / 机械 / 物料 / 主材 /
// 设备 / 费用 its Mark contains (0 for none); the cost parts of a machine shift are machines whatever
// their Mark.
int ResourceKindCode(std::string_view mark, std::string_view name);

}  // namespace xml_export
