// The overview and feature elements of the indicator families: attributes read from the unit's
// 000.GC, each row of a table naming its section and key, the archive key its placeholder stands for,
// and the rule applied to the value.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "indicators/indicator_unit.h"
#include "platform/xml.h"

namespace indicators {

enum class Source {
  kOverview,  // section 工程概况, with the placeholder fallback when the row names an archive key
  kArchive,   // section 工程档案 only
  kFeatures,  // section 工程特征
};

enum class ValueRule {
  kNone,
  kDuration,       // every 日, 历 and 天 removed (365日历天 gives 365)
  kPricingKind,    // 预算, 结算, 控制价, 中标价 stay; anything else is 其他
  kPricingMethod,  // 清单法 -> 清单, 工料法 -> 工料, "" -> 清单, anything else stays
  kArea,           // the text before the square-metre mark or "m"; "" and a bare mark give "0"
  kDate,           // NormalizeDate, an empty text giving today's date
  kLeadingNumber,  // LeadingNumberText
  kCost,           // "" -> "0"; then everything from the first 元 on cut off (元 alone gives "")
};

struct OverviewRow {
  constexpr OverviewRow(std::string_view attribute, Source source, std::string_view key,
                        std::string_view archive_key = {}, ValueRule rule = ValueRule::kNone)
      : attribute(attribute), source(source), key(key), archive_key(archive_key), rule(rule) {}

  std::string_view attribute;
  Source source;
  std::string_view key;          // the key read in the row's section
  std::string_view archive_key;  // its placeholder is "%" archive_key "%"; empty: no placeholder
  ValueRule rule;
};

// ArchivePlaceholder: the value, trimmed of blanks and control characters, is exactly "%" + the archive
// key + "%": the value of that key in 工程档案 stands in for it (read once, used as read). Any other value
// is used untrimmed.
std::string ResolvePlaceholder(const IndicatorUnit& unit, std::string value, std::string_view archive_key);

std::string ApplyValueRule(ValueRule rule, std::string value, const IndicatorUnit& unit);

// Sets the rows' attributes on `element`, in table order.
void WriteOverviewRows(platform::xml::Node element, std::span<const OverviewRow> rows, const IndicatorUnit& unit);

}  // namespace indicators
