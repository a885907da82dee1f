// The resource summary, 工料机汇总: one 工料机子目 per resource of the unit's 工料机 (which ones and
// with which prices depends on the kind of file), with the composition of its mixes and machines from
// the host's analysis 预算_配比机械分析.
#pragma once

#include "export/export_context.h"
#include "platform/xml.h"

namespace xml_export {

void WriteResourceSummary(const ExportContext& job, UnitContext& unit, platform::xml::Node section);

// 工料类型 of a resource: its kind by the first of 人工 / 材料 and the concretes / 机械 / 物料 / 主材 /
// 设备 / 费用 its Mark contains (0 for none); the cost parts of a machine shift are machines whatever
// their Mark.
int ResourceKindCode(std::string_view mark, std::string_view name);

}  // namespace xml_export
