/*
 * Turns table rows into XML attributes taken from a unit's INI sections. For each row
 * WriteOverviewRows reads the value, lets ResolvePlaceholder swap in the archive value where the
 * row allows it, then applies the row's rule and sets the attribute. The rule comes last so that
 * it also shapes text fetched from the archive.
 */
#include "indicators/unit_overview.h"

#include "common/date_forms.h"
#include "common/number_forms.h"
#include "platform/text.h"

namespace indicators {

namespace {

constexpr std::string_view kPrivateSquareMetre = "\xEE\x80\x80";  // U+E000: the host's square-metre mark

// After an erase the search goes on at the same position, because the following text has moved
// there; stepping ahead would miss adjacent repeats.
std::string RemoveAll(std::string text, std::string_view part) {
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at)) text.erase(at, part.size());
  return text;
}

std::string BeforeFirst(std::string text, std::string_view mark) {
  const auto at = text.find(mark);
  if (at != std::string::npos) text.erase(at);
  return text;
}

// The three cuts together keep what stands before the earliest mark: "1200.5㎡" gives "1200.5" and
// "1200m2" gives "1200".
std::string AreaValue(std::string value) {
  if (value.empty() || value == "m2" || value == kPrivateSquareMetre || value == "㎡") return "0";
  value = BeforeFirst(std::move(value), kPrivateSquareMetre);
  value = BeforeFirst(std::move(value), "㎡");
  value = BeforeFirst(std::move(value), "m");
  return value.empty() ? "0" : value;
}

}  // namespace

std::string ResolvePlaceholder(const IndicatorUnit& unit, std::string value, std::string_view archive_key) {
  if (archive_key.empty()) return value;
  const std::string placeholder = "%" + std::string(archive_key) + "%";
  // Trimming serves the comparison alone, so a value that does not match goes back with its
  // blanks.
  if (platform::TrimView(value) != placeholder) return value;
  return unit.Ini("工程档案", archive_key);
}

std::string ApplyValueRule(ValueRule rule, std::string value, const IndicatorUnit& unit) {
  switch (rule) {
    case ValueRule::kNone:
      return value;
    case ValueRule::kDuration:
      return RemoveAll(RemoveAll(RemoveAll(std::move(value), "日"), "历"), "天");
    case ValueRule::kPricingKind:
      // The comparison is exact, so even a known word with a blank around it becomes 其他.
      return value == "预算" || value == "结算" || value == "控制价" || value == "中标价" ? value : "其他";
    case ValueRule::kPricingMethod:
      if (value == "清单法" || value.empty()) return "清单";
      if (value == "工料法") return "工料";
      return value;
    case ValueRule::kArea:
      return AreaValue(std::move(value));
    case ValueRule::kDate:
      return NormalizeDate(value, unit.today);
    case ValueRule::kLeadingNumber:
      return LeadingNumberText(value);
    case ValueRule::kCost:
      // Emptiness is tested before the cut: "125000元" gives "125000", and an empty text gives "0".
      return value.empty() ? "0" : BeforeFirst(std::move(value), "元");
  }
  return value;
}

void WriteOverviewRows(platform::xml::Node element, std::span<const OverviewRow> rows, const IndicatorUnit& unit) {
  for (const OverviewRow& row : rows) {
    std::string value;
    switch (row.source) {
      case Source::kOverview:
        // This is the one source whose archive key is used; the other two ignore it.
        value = ResolvePlaceholder(unit, unit.Ini("工程概况", row.key), row.archive_key);
        break;
      case Source::kArchive:
        value = unit.Ini("工程档案", row.key);
        break;
      case Source::kFeatures:
        value = unit.Ini("工程特征", row.key);
        break;
    }
    // Set even when the value is empty, so a missing key still yields its attribute.
    element.SetAttribute(row.attribute, ApplyValueRule(row.rule, std::move(value), unit));
  }
}

// Copies the rows, overview first. The copies still hold string views, so the texts behind the
// tables must outlive the result.
std::vector<OverviewRow> JoinSheetRows(std::span<const OverviewRow> overview, std::span<const OverviewRow> features) {
  std::vector<OverviewRow> rows(overview.begin(), overview.end());
  rows.insert(rows.end(), features.begin(), features.end());
  return rows;
}

}  // namespace indicators
