// The party header elements under 建设项目: 招标信息, 招标控制价信息 and 投标信息, filled from the project's
// 000.GC [工程档案] and the project row of 项目_工程汇总.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/project_export.h"
#include "platform/xml.h"

namespace xml_export {

// The attribute names each element is created with, in file order.
extern const std::vector<std::string> kTenderInfoAttributes;
extern const std::vector<std::string> kControlPriceInfoAttributes;
extern const std::vector<std::string> kBidInfoAttributes;

void WriteTenderInfo(ProjectExport& project, platform::xml::Node element);
void WriteControlPriceInfo(ProjectExport& project, platform::xml::Node element);
void WriteBidInfo(ProjectExport& project, platform::xml::Node element);

// 投标工期: the whole number at the start of 工期要求 ("365 天" gives 365, "约365天" 0).
std::int64_t BidPeriodDays(std::string_view text);

// 投标保证金 in 万元: the text before "万元", then before "万"; a text in 元 (before "元") is evaluated
// as "(" + text + ")*0.0001" and written with eight decimals ("500000元" gives "50.00000000"); an
// empty value or one the evaluator refuses (its message shown and added to `faults`) gives "0". Other
// texts are kept as they are, blanks included ("20 万元" gives "20 ").
std::string BidSecurityTenThousands(std::string_view text, std::vector<std::string>& faults);

}  // namespace xml_export
