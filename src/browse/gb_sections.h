// The readers of the national loader (root ConstructionProject), each writing its rows into the
// staging database through the window's connection. A required attribute the file lacks ends the
// load (LoadError, browse/staging_load.h); a table that cannot be opened shows "打开库出错" and its
// reader writes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "platform/db/connection.h"
#include "platform/xml.h"

namespace browse {

// One row of 工料机 per LabourMaterialsEquipmentsMachinesSummary child of the parent (a UnitWorks, or
// ProjectInstallationWorkCost with project id 0); nothing for a null parent.
void ImportGbResourceSummary(platform::db::Connection& staging, std::int64_t project_id,
                             platform::xml::Node parent);

// The lines of UnitWorksSummary into 费用汇总, each group's row before its members; nothing for null.
void ImportGbFeeSummary(platform::db::Connection& staging, std::int64_t unit_id,
                        platform::xml::Node summary);

// The listed party attributes that the element has, as rows of 项目信息 (Mark "项目").
void ImportGbPartyInfo(platform::db::Connection& staging, platform::xml::Node element);

// One row of 甲方指定评标材料 per BidEvaluationMainMaterial child of the parent, Sort 1, 2, ...
void ImportGbEvaluationMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                 platform::xml::Node parent);

// The rows of 规费表 from the element and its whole subtree: StatutoryFees, StatutoryFeesItem and
// TaxItem elements give rows (Tax itself does not), in document order, parent before children.
void ImportGbStatutoryFees(platform::db::Connection& staging, std::int64_t unit_id,
                           platform::xml::Node element);

// The unit's row of 工程项目_Gb with its costs and features, then its sections, all in one
// transaction: when the load ends inside the unit, the transaction rolls back and nothing of the
// unit stays.
void ImportGbUnitWorks(platform::db::Connection& staging, platform::xml::Node unit,
                       const std::string& number, std::int64_t parent_key);

// The project tree below ConstructionSummary: a row of 工程项目_Gb for every section (nested to any
// depth), every unit through ImportGbUnitWorks, then the project-level resources and evaluation
// materials (工程ID 0).
void ImportGbConstructionSummary(platform::db::Connection& staging, std::int64_t project_key,
                                 platform::xml::Node summary);

// The bills (DivisionalAndElementalWorks into 清单表) and unit-price measures (Preliminaries into
// 措施表) of a unit.
void ImportGbDivisionalAndElementalWorks(platform::db::Connection& staging,
                                         std::int64_t unit_id, platform::xml::Node section);
void ImportGbPreliminaries(platform::db::Connection& staging, std::int64_t unit_id,
                           platform::xml::Node section);

// The five sections of Sundry into 其他项目, and the provisional materials into 甲方指定暂估价材料.
void ImportGbSundry(platform::db::Connection& staging, std::int64_t unit_id,
                    platform::xml::Node sundry);

}  // namespace browse
