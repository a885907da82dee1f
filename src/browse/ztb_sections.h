// The section readers of a regional unit project, called by ImportZtbUnitProject in this order inside
// the unit's transaction. Each takes the staging connection, the unit's 工程ID and the unit's section
// element (a null node when the unit lacks the section: the reader then writes nothing). A reader
// opens its tables through StagingRows (browse/staging_load.h) and ends the load with a LoadError when
// a required attribute is missing.
#pragma once

#include <cstdint>

#include "platform/db/connection.h"
#include "platform/xml.h"

namespace browse {

// 工料机汇总 -> 工料机
void ImportZtbResourceSummary(platform::db::Connection& connection, std::int64_t project_id,
                              platform::xml::Node section);
// 分部分项 -> 清单表
void ImportZtbBoqSection(platform::db::Connection& connection, std::int64_t project_id, platform::xml::Node section);
// 措施项目 -> 措施表, 其他措施
void ImportZtbMeasures(platform::db::Connection& connection, std::int64_t project_id, platform::xml::Node section);
// 其他项目 -> 其他项目
void ImportZtbOtherItems(platform::db::Connection& connection, std::int64_t project_id, platform::xml::Node section);
// 计日工 -> 计日工
void ImportZtbDayWork(platform::db::Connection& connection, std::int64_t project_id, platform::xml::Node section);
// 甲方指定评标材料 -> 甲方指定评标材料
void ImportZtbEvaluationMaterials(platform::db::Connection& connection, std::int64_t project_id,
                                  platform::xml::Node section);
// 甲方指定暂估价材料 -> 甲方指定暂估价材料
void ImportZtbProvisionalMaterials(platform::db::Connection& connection, std::int64_t project_id,
                                   platform::xml::Node section);
// 发包人提供材料和工程设备一览表 -> 发包人材料
void ImportZtbEmployerMaterials(platform::db::Connection& connection, std::int64_t project_id,
                                platform::xml::Node section);
// 承包人提供主要材料和工程设备 -> 差额调整方法 and 承包人材料_信息差额 or 承包人材料_价格指数
void ImportZtbContractorMaterials(platform::db::Connection& connection, std::int64_t project_id,
                                  platform::xml::Node section);

}  // namespace browse
