// The overview rows that several families share: the same attribute, key, placeholder and rule,
// listed by each family's table in its own order.
#pragma once

#include "indicators/unit_overview.h"

namespace indicators::overview_rows {

// The fourth argument is the archive key: a value that is exactly %建设单位% is replaced by 建设单位 from
// 工程档案. With no fifth argument the value is written without a rule.
inline constexpr OverviewRow kClient{"建设单位", Source::kOverview, "建设单位", "建设单位"};
inline constexpr OverviewRow kSite{"工程地点", Source::kOverview, "工程地点", "工程地点"};
inline constexpr OverviewRow kScope{"招标范围", Source::kOverview, "招标范围", "招标范围"};
inline constexpr OverviewRow kDuration{"工期要求", Source::kOverview, "工期要求", "工期要求", ValueRule::kDuration};
// Read straight from 工程档案, so there is no placeholder to resolve; the "" holds the slot open for
// the rule.
inline constexpr OverviewRow kPricingKind{"计价类型", Source::kArchive, "计价类型", "", ValueRule::kPricingKind};
// The key and the placeholder differ here: 计价定额 is read, but the text that triggers the fallback
// is %定额规则%.
inline constexpr OverviewRow kQuotaStandard{"计价定额", Source::kOverview, "计价定额", "定额规则"};
inline constexpr OverviewRow kBillCode{"清单规范", Source::kOverview, "清单规范", "清单规范"};
inline constexpr OverviewRow kPreparer{"编制单位", Source::kOverview, "编制单位", "编制单位"};
inline constexpr OverviewRow kPreparerPhone{"编制单位联系电话", Source::kOverview, "编制单位联系电话", "编制单位联系电话"};
// The placeholder uses the shorter archive name, %编制人%, and the certificate row below it uses
// %编制人证号%.
inline constexpr OverviewRow kPreparedBy{"编制人员", Source::kOverview, "编制人员", "编制人"};
inline constexpr OverviewRow kPreparerCertificate{"编制人员资格证号", Source::kOverview, "编制人员资格证号", "编制人证号"};
inline constexpr OverviewRow kPreparedOn{"编制日期", Source::kOverview, "编制日期", "编制日期", ValueRule::kDate};
inline constexpr OverviewRow kProjectName{"工程名称", Source::kOverview, "工程名称", "工程名称"};
inline constexpr OverviewRow kArea{"建筑面积", Source::kOverview, "建筑面积", "建筑面积", ValueRule::kArea};
// Without an archive key, a value in percent signs is written as it stands.
inline constexpr OverviewRow kMaterialSource{"材料价格来源", Source::kOverview, "材料价格来源"};
inline constexpr OverviewRow kPricingMethod{"计价方式", Source::kArchive, "计价方式", "", ValueRule::kPricingMethod};
inline constexpr OverviewRow kTaxMethod{"计税方法", Source::kOverview, "计税方法", "计税方法"};
inline constexpr OverviewRow kReviewer{"审核单位", Source::kOverview, "审核单位", "审核单位"};
inline constexpr OverviewRow kReviewerPhone{"审核单位联系电话", Source::kOverview, "审核单位联系电话", "审核单位联系电话"};
// Same pattern as the preparer: key 审核人员, placeholder %审核人%.
inline constexpr OverviewRow kReviewedBy{"审核人员", Source::kOverview, "审核人员", "审核人"};
inline constexpr OverviewRow kReviewerCertificate{"审核人员资格证号", Source::kOverview, "审核人员资格证号", "审核人证号"};
inline constexpr OverviewRow kReviewedOn{"审核日期", Source::kOverview, "审核日期", "审核日期", ValueRule::kDate};

}  // namespace indicators::overview_rows
