/*
 * Turns memo texts, notes and quota codes into the values the exporter writes for bill items and
 * quotas. Each public function works on its own and keeps no state; they share only the small
 * parsers above them. The coefficient lookup is the longest path: the quota code is reduced to a
 * prefix and a number, then held against the list items of each [费用系数] line until one fits.
 */
#include "export/quota_helpers.h"

#include <string>
#include <vector>

#include "common/material_memo.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"

namespace xml_export {

namespace {

// The text after the first "*" (the whole text without one), every "%" removed.
std::string RatePart(std::string_view formula) {
  const auto star = formula.find('*');
  std::string rate(star == std::string_view::npos ? formula : formula.substr(star + 1));
  ReplaceAll(rate, "%", "");
  return rate;
}

// A quota code as the coefficient rules read it: the part up to and including its first "-" and the
// whole number right after it (no "-": no prefix, the number read from the whole code).
struct QuotaCodeKey {
  std::string code;
  std::string prefix;
  std::int64_t number = 0;
};

std::int64_t NumberAfterDash(std::string_view text) {
  const auto dash = text.find('-');
  return LeadingInteger(dash == std::string_view::npos ? text : text.substr(dash + 1));
}

// "A1-23换" becomes code "A1-23", prefix "A1-" and number 23. The mark 换 goes first, so that a
// converted quota still equals the plain code written in a rule.
QuotaCodeKey KeyOfQuotaCode(std::string_view quota_code) {
  QuotaCodeKey key;
  key.code = std::string(quota_code);
  ReplaceAll(key.code, "换", "");
  const auto dash = key.code.find('-');
  if (dash != std::string::npos) key.prefix = key.code.substr(0, dash + 1);
  key.number = NumberAfterDash(key.code);
  return key;
}

// A list item of a rule: a range "a..b", a pattern with "*", or a single code.
bool ItemListsCode(std::string_view item, const QuotaCodeKey& key) {
  // A code without "-" has an empty prefix and can therefore match an item only by equality.
  const bool has_prefix = !key.prefix.empty() && ContainsText(item, key.prefix);
  const auto range = item.find("..");
  if (range != std::string_view::npos && has_prefix) {
    // Both ends belong to the range: the item "A1-20..A1-30" gives 20 and 30 and lists "A1-23". An
    // end without a dash is read as a bare number, so "A1-20..30" means the same.
    const std::int64_t low = NumberAfterDash(item.substr(0, range));
    const std::int64_t high = NumberAfterDash(item.substr(range + 2));
    if (key.number >= low && key.number <= high) return true;
  }
  // Where the "*" stands does not matter; the prefix occurring in the item is enough.
  if (ContainsText(item, "*") && has_prefix) return true;
  return item == key.code;
}

bool RuleListsCode(const std::vector<std::string>& fields, const QuotaCodeKey& key) {
  // The lists start at field 3 and the last field is not one of them: of five fields only field 3
  // is searched.
  for (std::size_t i = 3; i + 1 < fields.size(); ++i) {
    for (const std::string& item : SplitText(fields[i], ",")) {
      if (ItemListsCode(item, key)) return true;
    }
  }
  return false;
}

}  // namespace

BaseSums SumAnalysisByType(const std::vector<MaterialMemoLine>& memo) {
  double labour = 0, material = 0, machinery = 0, main_material = 0, equipment = 0;
  for (const MaterialMemoLine& line : memo) {
    if (line.kind == "费用") continue;
    // Rounded per line, before adding: two lines of 0.333 give 0.66, not 0.67.
    const double amount = RoundHalfUp(LeadingNumber(line.base_price) * LeadingNumber(line.quantity), 2);
    if (line.kind == "人工") {
      labour += amount;
    } else if (line.kind == "主材") {
      main_material += amount;
    } else if (line.kind == "设备") {
      equipment += amount;
    } else if (line.kind == "机械" || line.kind == "机材") {
      machinery += amount;
    } else {
      material += amount;
    }
  }
  BaseSums sums;
  const auto put = [](std::string& text, double sum) {
    if (sum != 0.0) text = FloatToStr(sum);
  };
  put(sums.labour, labour);
  put(sums.material, material);
  put(sums.machinery, machinery);
  put(sums.main_material, main_material);
  put(sums.equipment, equipment);
  return sums;
}

std::string FormatRateText(std::string_view formula_memo, std::string_view fee_name) {
  for (const std::string& line : SplitLines(formula_memo)) {
    const std::vector<std::string> fields = SplitText(line, FieldSeparator);
    // A line with any other number of fields is passed over, and the first line with the exact
    // name decides.
    if (fields.size() != 7 || fields[1] != fee_name) continue;
    return FormatRounded(LeadingNumber(RatePart(fields[3])), 2);
  }
  return "0";
}

std::string ReadMeasureFeeFlags(const ExportContext& job, std::string_view notes) {
  std::string flags;
  for (const std::string& piece : SplitText(notes, ",")) {
    const std::string flag = job.mapping.Read("组织措施取费标记", piece);
    // An unknown piece is dropped here, so it leaves no empty item between the ";".
    if (flag.empty()) continue;
    if (!flags.empty()) flags += ";";
    flags += flag;
  }
  return flags;
}

FeeCoefficient MeasureFeeCoefficient(const UnitContext& unit, std::string_view fee_name, std::string_view quota_code) {
  FeeCoefficient result;
  const QuotaCodeKey key = KeyOfQuotaCode(quota_code);
  for (const auto& [entry_key, value] : unit.unit_ini.Entries("费用系数")) {
    // Key and value are joined again so that the split at "=" numbers the fields over the whole
    // line: the key is field 0 and the base with its rate is field 1.
    const std::string line = entry_key + "=" + value;
    if (!ContainsText(line, fee_name)) continue;
    const std::vector<std::string> fields = SplitText(line, "=");
    // The first fitting rule in file order wins. If none fits, the result keeps coefficient 0 and
    // an empty base.
    if (fields.size() < 5 || !RuleListsCode(fields, key)) continue;
    if (ContainsText(fields[1], "人工")) result.base = "人工费";
    result.coefficient = LeadingNumber(RatePart(fields[1]));
    return result;
  }
  return result;
}

}  // namespace xml_export
