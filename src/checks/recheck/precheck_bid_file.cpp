/*
 * Compares each stated total of a written bid or control-price file with the sum of the level
 * beneath it. PrecheckBidDocument finds the file's total and runs the single projects, which run
 * their units; each level passes up its stated total, not the sum it computed, so a wrong figure
 * is reported at the level where it breaks. A unit's fee summary is read first and leaves amounts
 * in UnitFeeValues, from which the item checks then take them. Total lines and item findings are
 * collected separately, so that the item findings can follow all the total lines.
 */
#include "checks/recheck/precheck_bid_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "checks/recheck/item_checks.h"
#include "checks/recheck/recheck_values.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "platform/text.h"

namespace checks::recheck {

namespace {

namespace format = exchange_format;

using platform::xml::Node;

// An attribute that the writers set only where they have a value: absent reads as 0 or "".
double OptionalNumber(Node element, std::string_view attribute, const RecheckReader& reader) {
  // Testing for the attribute first keeps a missing one from being noted as a malformed number;
  // one that is present but empty is still noted.
  return element.HasAttribute(attribute) ? reader.Number(element, attribute) : 0;
}

// The fee categories whose rows of a fee summary part add up to its total row (21).
bool CountsTowardsTotal(std::int32_t category, std::string_view list_rules) {
  static constexpr std::array<std::int32_t, 7> k2016General = {1, 3, 5, 6, 8, 15, 20};
  static constexpr std::array<std::int32_t, 6> kOthers = {1, 3, 5, 6, 7, 20};
  // The match is exact: any other text, the empty one included, takes the second list. The lists
  // differ in 8 and 15 against 7.
  if (list_rules == "2016一般") return std::ranges::find(k2016General, category) != k2016General.end();
  return std::ranges::find(kOthers, category) != kOthers.end();
}

// The key under which the whole unit's part keeps the amount of a category, or "" for none.
std::string_view WholeUnitKey(std::int32_t category) {
  switch (category) {
    case 1:
      return kItemsAndUnitPriceMeasuresTotal;
    case 6:
      return kPreTaxTotal;
    case 5:
      return kOtherItemsTotal;
    default:
      return {};
  }
}

struct UnitTotals {
  std::string name;
  double total = 0;        // 总造价
  std::string list_rules;  // 清单规范
};

// One fee summary part: its total row against the unit's 总造价 (the whole unit's part only) and
// against the sum of the rows of the counted categories; its amounts go to the unit's fee values.
void CheckFeeSummaryPart(Node part, const UnitTotals& unit, UnitFeeValues& fees, const RecheckReader& reader,
                         FindingLines& lines) {
  const std::string id = RecheckReader::Text(part, format::fee_standard::kId);
  const bool whole_unit = id == "0";
  // Stays 0 when the part has no row of category 21, so the counted sum itself is then the
  // difference.
  double total_row = 0;
  FixedPointSum counted;
  for (const Node row : part.Children()) {
    const std::int32_t category = reader.Integer(row, format::fee_summary::kCategory);
    const std::string amount_text = RecheckReader::Text(row, format::fee_summary::kAmount);
    std::optional<double> amount;  // read as a number only where a number is used
    const auto amount_value = [&] {
      // The value is kept after the first read: row 21 of the whole unit asks for it more than
      // once, and each read of a malformed text would add another line.
      if (!amount) amount = reader.NumberOfText(row, format::fee_summary::kAmount, amount_text);
      return *amount;
    };
    if (whole_unit && category == 21) {
      // A gap of 0.004 rounds to 0 and passes; 0.006 rounds to 0.01 and gives a line.
      const double difference = RoundedDifference(amount_value(), unit.total);
      if (difference > 0) {
        lines.push_back("◇[单位工程] " + unit.name + "：总造价=" + FloatToStr(unit.total) +
                        "  ■  费用汇总表投标报价=" + FloatToStr(amount_value()) +
                        "  ■  二者相差值=" + FloatToStr(difference));
      }
    }
    // Stored as text, so that the item checks can quote the amount as the file has it.
    if (whole_unit && !WholeUnitKey(category).empty())
      fees.Write(kWholeUnitFees, WholeUnitKey(category), amount_text);
    if (category == 21) total_row = amount_value();
    // These tests are independent, not alternatives: a row of category 3 is both stored for the
    // measures check and added to the sum.
    if (category == 3) fees.Write(kTotalPriceMeasureTotals, id, amount_text);
    if (CountsTowardsTotal(category, unit.list_rules)) counted.Add(amount_value());
  }
  const double difference = RoundedDifference(total_row, counted.Value());
  if (difference > 0) {
    lines.push_back(unit.name + "●[取费标准] " + fees.Read(kFeeStandardNames, id) +
                    "：  清标条件相差值=" + FloatToStr(difference));
  }
}

// One unit: its fee summary, then its item checks. Gives the unit's 总造价.
double CheckUnit(Node element, FindingLines& lines, std::string& unit_findings) {
  UnitTotals unit;
  unit.name = RecheckReader::Text(element, format::unit::kName);
  const RecheckReader reader(unit.name, lines);
  unit.total = OptionalNumber(element, format::unit::kTotalCost, reader);
  unit.list_rules = RecheckReader::Text(element, format::unit::kBillStandard);

  UnitFeeValues fees;
  // The part with ID "0" covers the whole unit; this gives it a name for the finding line of
  // CheckFeeSummaryPart.
  fees.Write(kFeeStandardNames, "0", "总表");
  for (const Node standard : element.Child(format::section::kFeeStandards).Children()) {
    fees.Write(kFeeStandardNames, RecheckReader::Text(standard, format::fee_standard::kId),
               RecheckReader::Text(standard, format::fee_standard::kName));
  }
  // Must run before PrecheckUnitFees, which reads the totals that these parts store in `fees`.
  for (const Node part : element.Child(format::section::kFeeSummary).Children())
    CheckFeeSummaryPart(part, unit, fees, reader, lines);
  PrecheckUnitFees(element, fees, unit_findings);
  return unit.total;
}

// One single project: its units, then its 总造价 against theirs. Gives its 总造价.
double CheckSingleProject(Node element, FindingLines& lines, std::string& unit_findings) {
  const std::string name = RecheckReader::Text(element, format::single_project::kName);
  const double total =
      OptionalNumber(element, format::single_project::kTotalCost, RecheckReader(name, lines));
  double units_total = 0;
  for (const Node unit : element.Children()) units_total += CheckUnit(unit, lines, unit_findings);
  // Plain doubles are enough for the sum: rounding to two decimals drops binary residue such as
  // the one in 0.1 + 0.2.
  const double difference = RoundedDifference(total, units_total);
  if (difference > 0) {
    lines.push_back("☆[单项工程] " + name + "：总造价=" + FloatToStr(total) + "  ■  各单位工程总造价之和=" +
                    FloatToStr(units_total) + "  ■  二者相差值=" + FloatToStr(difference) + "\r\n");
  }
  return total;
}

void AddBlock(FindingLines& block, std::string_view unit_name, std::string_view title,
              const std::string& report) {
  if (report.empty()) return;
  block.push_back("[" + std::string(unit_name) + "]工程：" + std::string(title));
  // The report already ends in CR LF and LinesText adds another, so an empty line follows each
  // section.
  block.push_back(report);
}

bool IsBlank(std::string_view text) { return platform::TrimView(text).empty(); }

}  // namespace

void PrecheckUnitFees(Node unit, const UnitFeeValues& fees, std::string& unit_findings) {
  FindingLines block;
  const RecheckUnit checked{RecheckReader::Text(unit, format::unit::kName), fees};
  const std::string& name = checked.name;

  const BoqItemsResult items = PrecheckBoqItems(unit.Child(format::section::kBoq), checked);
  AddBlock(block, name, "分部分项清单", items.report);
  const MeasuresResult measures = PrecheckMeasures(unit.Child(format::section::kMeasures), checked);
  AddBlock(block, name, "单价措施清单和总价措施清单", measures.report);

  const std::string items_and_measures = fees.Read(kWholeUnitFees, kItemsAndUnitPriceMeasuresTotal);
  const double listed_items_and_measures = items.outside_pre_tax + measures.unit_price_total;
  // Stricter than the total checks: nothing is rounded, so a gap of 0.004, which RoundedDifference
  // would drop, is reported.
  if (std::fabs(listed_items_and_measures - LeadingNumber(items_and_measures)) > 0.000001) {
    block.push_back("[" + name + "]工程：取费表分部分项工程和单价措施项目清单计价合计=" + items_and_measures +
                    "  分部分项+单价措施项目清单综合合价合计=" + FloatToStr(listed_items_and_measures));
  }
  const std::string pre_tax = fees.Read(kWholeUnitFees, kPreTaxTotal);
  if (std::fabs(items.pre_tax - LeadingNumber(pre_tax)) > 0.000001) {
    block.push_back("[" + name + "]工程：取费表税前项目清单计价合计=" + pre_tax +
                    "  税前项目清单综合合价合计=" + FloatToStr(items.pre_tax));
  }

  AddBlock(block, name, "其他项目清单",
           PrecheckOtherItems(unit.Child(format::section::kOtherItems), checked));
  AddBlock(block, name, "计日工明细", PrecheckDayWork(unit.Child(format::section::kDayWork), checked));

  const std::string text = LinesText(block);
  if (!IsBlank(text)) unit_findings += "\r\n" + text;
}

std::string PrecheckBidDocument(const platform::xml::Document& document) {
  FindingLines lines;
  std::string unit_findings;
  double single_projects_total = 0;
  double file_total = 0;
  const Node project = document.Root();
  if (project.Name() == format::kProjectElement) {
    const RecheckReader reader("", lines);
    for (const Node child : project.Children()) {
      const std::string_view name = child.Name();
      if (!ContainsText(name, format::party::kBidInfo)) {
        if (ContainsText(name, format::party::kControlPriceInfo) &&
            reader.Boolean(child, format::party::kControlPrice)) {
          // The Boolean read before this is a test for non-zero: a price of 0 leaves the total
          // found so far alone. The same attribute is then read again as the number.
          file_total = reader.Number(child, format::party::kControlPrice);
        }
      } else if (const double bid_total = reader.Number(child, format::party::kBidTotal); bid_total != 0) {
        // A bid total of 0 is passed over in the same way, so a control price met earlier stays in
        // force; of several non-zero totals the last one wins.
        file_total = bid_total;
      }
      if (ContainsText(name, format::kSingleProjectElement))
        single_projects_total += CheckSingleProject(child, lines, unit_findings);
    }
  }
  const double difference = RoundedDifference(single_projects_total, file_total);
  if (difference > 0) {
    lines.push_back("★投标总价=" + FloatToStr(file_total) + "  ■  各单项工程总造价之和=" +
                    FloatToStr(single_projects_total) + "  ■  二者相差值=" + FloatToStr(difference));
  }
  std::string report = LinesText(lines);
  // Two CR LF here and the one that begins each unit's text give the three empty lines.
  if (!IsBlank(unit_findings)) report += "\r\n\r\n" + unit_findings;
  return report;
}

std::optional<std::string> PrecheckBidFile(std::string_view file, std::string* error) {
  platform::xml::Document document;
  if (!document.LoadFile(file, error)) return std::nullopt;
  return PrecheckBidDocument(document);
}

}  // namespace checks::recheck
