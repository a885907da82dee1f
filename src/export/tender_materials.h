// The tender material lists of every unit brought up to the unit's own resources before a bid or
// control-price export: the evaluation materials (招标_甲评材料) take the budget price of the resource of
// their code, the contractor materials (招标_承包人材料) the budget price and quantity of the resource of
// their name.
#pragma once

#include <span>
#include <string_view>

#include "export/export_checks.h"
#include "export/project_export.h"

namespace xml_export {

// Updates the lists of every unit of 项目_工程项目 (Sort order) with a 工程号, each unit in one
// transaction: a unit is updated whole or, when a write fails, not at all (the error reaches the
// caller; the units before it stay updated). A unit without 工程库.DB or 工料机 is passed over, a missing
// list is passed over, and no file is created. The report is always empty.
//
// An evaluation material takes the 预算单价 of the first resource (Sort order) whose 编号 equals its
// trimmed 编号; without one it keeps its price. A contractor material looks for the first resource whose
// 名称 equals its own as stored (none: price and quantity 0), then takes the first resource from there
// of its trimmed name whose (name, code) pair no earlier material of the unit took: its 预算单价, and
// the largest 数量 of the resources of that exact code and name. When every such resource is taken it
// gets the price of the last one and the quantity 0.
CheckResult CheckTenderMaterials(ProjectExport& project);

// The lists the update writes: 招标_甲评材料 and 招标_承包人材料.
std::span<const std::string_view> TenderMaterialLists();

}  // namespace xml_export
