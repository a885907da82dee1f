/*
 * Recomputes the figures of one unit's bill items, measures, other items and day work, and turns
 * mismatches into lines of report text. The four entry functions share a pattern: each makes a
 * local list of lines, binds a reader to it so that unreadable numbers land among the findings,
 * walks the children of its section and joins the lines at the end. Bill items and unit-price
 * measures go through WalkItemsUnder and CheckItem, and their totals return to the caller for
 * comparison with the fee summary. The total-price measures and other items are compared here with
 * the unit's fee values, which must therefore be filled beforehand.
 */
#include "checks/recheck/item_checks.h"

#include <array>
#include <functional>

#include "checks/recheck/recheck_values.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "platform/text.h"

namespace checks::recheck {

namespace {

using platform::xml::Node;
namespace bill = exchange_format::bill;
namespace bill_item = exchange_format::bill_item;
namespace day_work = exchange_format::day_work;
namespace measures = exchange_format::measures;
namespace other_items = exchange_format::other_items;

// CheckItem reads all seven from each item, so an item that lacks one counts it as 0 and also gets
// a number-format line.
constexpr std::array<std::string_view, 7> kUnitPriceParts = {
    bill_item::kLabourPrice,    bill_item::kMaterialPrice,
    bill_item::kMachinePrice,   bill_item::kMainMaterialPrice,
    bill_item::kEquipmentPrice, bill_item::kOverhead,
    bill_item::kProfit};

bool IsItem(Node element) { return element.HasAttribute(bill_item::kCode); }

// How the expected total of an item is formed from its price and quantity.
enum class ProductForm { kDirect, kThroughText };

// Tests one bill item and gives its 综合合价.
double CheckItem(Node item, std::string_view prefix, ProductForm form, const RecheckReader& reader,
                 FindingLines& lines) {
  const std::string code = RecheckReader::Text(item, bill_item::kCode);
  const double price = reader.Number(item, bill_item::kUnitPrice);
  double parts = 0;
  for (const std::string_view part : kUnitPriceParts) parts += reader.Number(item, part);
  if (ItemAmountsDiffer(parts, price)) {
    lines.push_back(std::string(prefix) + code + "  " + FloatToStr(price) + "  " + FloatToStr(parts));
  }
  const double quantity = reader.Number(item, bill_item::kQuantity);
  double product = price * quantity;
  // The round trip comes before the rounding, so RoundHalfUp works on the value that the text
  // holds, which may lie on the other side of a half cent from the binary product.
  if (form == ProductForm::kThroughText) platform::ParseDouble(FloatToStr(product), product);
  // Price 2.5 times quantity 3.333 is 8.3325, so 8.33 is expected; a written total of 8.34 is
  // reported.
  const double expected = RoundHalfUp(product, 2);
  const double total = reader.Number(item, bill_item::kTotal);
  if (ItemAmountsDiffer(expected, total)) {
    lines.push_back("清单项目合价!＝清单项目综合单价×清单项目工程量：" + code + "  " + FloatToStr(total) +
                    "  " + FloatToStr(expected));
  }
  // The written total goes back, not the expected one, so the sums of the callers follow the
  // file's own figures even where this item was reported.
  return total;
}

// The items reached from one first-level child of a section of three levels, in document order:
// within a first-level group, the items of each second-level group before that group itself when it
// is an item too; an element that is both group and item is entered first and checked after. `count`
// takes each item's 综合合价.
void WalkItemsUnder(Node first, std::string_view group_attribute, std::string_view prefix,
                    ProductForm third_level, const RecheckReader& reader, FindingLines& lines,
                    const std::function<void(double)>& count) {
  const auto is_group = [&](Node element) { return element.HasAttribute(group_attribute); };
  // Children are looked at only when the element carries the group attribute; below an element
  // that is just an item nothing is visited.
  if (is_group(first)) {
    for (const Node second : first.Children()) {
      if (is_group(second)) {
        for (const Node third : second.Children()) {
          if (IsItem(third)) count(CheckItem(third, prefix, third_level, reader, lines));
        }
      }
      if (IsItem(second)) count(CheckItem(second, prefix, ProductForm::kDirect, reader, lines));
    }
  }
  if (IsItem(first)) count(CheckItem(first, prefix, ProductForm::kDirect, reader, lines));
}

std::string FeeStandardName(const RecheckUnit& unit, std::string_view id) {
  return unit.fees.Read(kFeeStandardNames, id);
}

void CheckTotalPriceMeasures(Node rows, std::string_view id, const RecheckUnit& unit,
                             const RecheckReader& reader, FindingLines& lines) {
  const std::string fee_standard = FeeStandardName(unit, id);
  FixedPointSum listed;
  for (const Node row : rows.Children()) {
    const std::int32_t category = reader.Integer(row, measures::kCategory);
    const double amount = reader.Number(row, measures::kAmount);
    // Categories 1 to 4 stay out of the sum but still go through the rate test below; a category
    // that cannot be read is 0 and so counts.
    if (category < 1 || category > 4) listed.Add(amount);
    const double base = reader.Number(row, measures::kBase);
    // The file holds a percentage: base 12000 at rate 1.5 becomes 12000 × 0.015 = 180.00. The
    // finding line multiplies by 100 again to show the percentage.
    const double rate = reader.Number(row, measures::kRate) * 0.01;
    if (ItemAmountsDiffer(RoundHalfUp(base * rate, 2), amount)) {
      lines.push_back("取费标准=" + fee_standard + "  " + RecheckReader::Text(row, measures::kName) +
                      " : 基数(" + FloatToStr(base) + ")*费率(" + FloatToStr(rate * 100) + "%)!=金额(" +
                      FloatToStr(amount) + ")");
    }
  }
  // Kept as text so that the line can quote it unchanged, while LeadingNumber supplies the value
  // to compare.
  const std::string fee_table_total = unit.fees.Read(kTotalPriceMeasureTotals, id);
  if (ItemAmountsDiffer(LeadingNumber(fee_table_total), listed.Value())) {
    lines.push_back("取费标准=" + fee_standard + ":总价措施项目清单计价合计(" + fee_table_total +
                    ")!=措施项明细合计(" + FloatToStr(listed.Value()) + ")");
  }
}

}  // namespace

BoqItemsResult PrecheckBoqItems(Node section, const RecheckUnit& unit) {
  FindingLines lines;
  const RecheckReader reader(unit.name, lines);
  BoqItemsResult result;
  for (const Node first : section.Children()) {
    // The flag is read for groups only, because reading it on an item placed directly in the
    // section would note a missing Boolean. The first level alone decides; flags on nested groups
    // are not looked at.
    const bool pre_tax = first.HasAttribute(bill::kDivisionCode) && reader.Boolean(first, bill::kPreTax);
    double& sum = pre_tax ? result.pre_tax : result.outside_pre_tax;
    WalkItemsUnder(first, bill::kDivisionCode,
                   "分部分项工程量清单综合单价!=人工单价+材料单价+机械单价+主材单价+设备单价+管理费+利润：",
                   ProductForm::kThroughText, reader, lines, [&](double total) { sum += total; });
  }
  result.report = LinesText(lines);
  return result;
}

MeasuresResult PrecheckMeasures(Node section, const RecheckUnit& unit) {
  FindingLines lines;
  const RecheckReader reader(unit.name, lines);
  FixedPointSum unit_price_total;
  for (const Node group : section.Children()) {
    const std::string id = RecheckReader::Text(group, exchange_format::fee_standard::kId);
    // A group with no ID reads as "" and is therefore checked, not skipped.
    if (id == "0") continue;
    for (const Node first : group.Child(measures::kUnitPricePart).Children()) {
      WalkItemsUnder(first, measures::kSeq,
                     "单价措施工程量清单综合单价!=人工单价+材料单价+机械单价+主材单价+设备单价+管理费+利润：",
                     ProductForm::kDirect, reader, lines, [&](double total) { unit_price_total.Add(total); });
    }
    // Runs even when the part has no rows: the sum is then 0, and a fee summary total other than 0
    // gives a line.
    CheckTotalPriceMeasures(group.Child(measures::kLumpSumPart), id, unit, reader, lines);
  }
  return {LinesText(lines), unit_price_total.Value()};
}

std::string PrecheckOtherItems(Node section, const RecheckUnit& unit) {
  FindingLines lines;
  const RecheckReader reader(unit.name, lines);
  FixedPointSum listed;
  for (const Node group : section.Children()) {
    if (RecheckReader::Text(group, exchange_format::fee_standard::kId) != "0") continue;
    for (const Node row : group.Children()) {
      const std::string seq = RecheckReader::Text(row, other_items::kSeq);
      const std::int32_t category = reader.Integer(row, other_items::kCategory);
      // Rows numbered "1" or "2" count; "1.1" is left out by its dot, as is a blank number. The
      // amount is read inside the test, so an unreadable amount in a skipped row is not noted.
      if (category != 4 && !ContainsText(seq, ".") && !platform::TrimView(seq).empty()) {
        listed.Add(reader.Number(row, other_items::kAmount));
      }
    }
  }
  const std::string fee_table_total = unit.fees.Read(kWholeUnitFees, kOtherItemsTotal);
  if (ItemAmountsDiffer(LeadingNumber(fee_table_total), listed.Value())) {
    lines.push_back("费用汇总明细为0:其他项目合计(" + fee_table_total + ")!=其他项目明细合计(" +
                    FloatToStr(listed.Value()) + ")");
  }
  return LinesText(lines);
}

std::string PrecheckDayWork(Node section, const RecheckUnit& unit) {
  FindingLines lines;
  const RecheckReader reader(unit.name, lines);
  for (const Node group : section.Children()) {
    const std::string id = RecheckReader::Text(group, exchange_format::fee_standard::kId);
    if (id == "0") continue;
    const std::string fee_standard = FeeStandardName(unit, id);
    for (const Node row : group.Children()) {
      const double quantity = reader.Number(row, day_work::kQuantity);
      const double price = reader.Number(row, day_work::kPrice);
      const double amount = reader.Number(row, day_work::kAmount);
      // A quantity of 8 at 120.5 must give 964.00. Each row stands alone: day work is not summed
      // against the fee summary here.
      if (ItemAmountsDiffer(RoundHalfUp(quantity * price, 2), amount)) {
        lines.push_back("取费标准=" + fee_standard + "  " + RecheckReader::Text(row, day_work::kName) +
                        " : 计日工项目单价(" + FloatToStr(price) + ")*数量(" + FloatToStr(quantity) +
                        ")!=合价(" + FloatToStr(amount) + ")");
      }
    }
  }
  return LinesText(lines);
}

}  // namespace checks::recheck
