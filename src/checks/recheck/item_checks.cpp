#include "checks/recheck/item_checks.h"

#include <array>
#include <functional>

#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "checks/recheck/recheck_values.h"
#include "platform/text.h"

namespace checks::recheck {

namespace {

using platform::xml::Node;

constexpr std::array<std::string_view, 7> kUnitPriceParts = {"人工单价", "材料单价", "机械单价", "主材单价",
                                                             "设备单价", "管理费",   "利润"};

bool IsItem(Node element) { return element.HasAttribute("编码"); }

// How the expected total of an item is formed from its price and quantity.
enum class ProductForm { kDirect, kThroughText };

// Tests one bill item and gives its 综合合价.
double CheckItem(Node item, std::string_view prefix, ProductForm form, const RecheckReader& reader,
                 FindingLines& lines) {
  const std::string code = RecheckReader::Text(item, "编码");
  const double price = reader.Number(item, "综合单价");
  double parts = 0;
  for (const std::string_view part : kUnitPriceParts) parts += reader.Number(item, part);
  if (ItemAmountsDiffer(parts, price)) {
    lines.push_back(std::string(prefix) + code + "  " + FloatToStr(price) + "  " + FloatToStr(parts));
  }
  const double quantity = reader.Number(item, "工程量");
  double product = price * quantity;
  if (form == ProductForm::kThroughText) platform::ParseDouble(FloatToStr(product), product);
  const double expected = RoundHalfUp(product, 2);
  const double total = reader.Number(item, "综合合价");
  if (ItemAmountsDiffer(expected, total)) {
    lines.push_back("清单项目合价!＝清单项目综合单价×清单项目工程量：" + code + "  " + FloatToStr(total) +
                    "  " + FloatToStr(expected));
  }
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
    const std::int32_t category = reader.Integer(row, "费用类别");
    const double amount = reader.Number(row, "合价");
    if (category < 1 || category > 4) listed.Add(amount);
    const double base = reader.Number(row, "计算基数");
    const double rate = reader.Number(row, "费率") * 0.01;
    if (ItemAmountsDiffer(RoundHalfUp(base * rate, 2), amount)) {
      lines.push_back("取费标准=" + fee_standard + "  " + RecheckReader::Text(row, "名称") + " : 基数(" +
                      FloatToStr(base) + ")*费率(" + FloatToStr(rate * 100) + "%)!=金额(" +
                      FloatToStr(amount) + ")");
    }
  }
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
    const bool pre_tax = first.HasAttribute("编号") && reader.Boolean(first, "是否税前项目");
    double& sum = pre_tax ? result.pre_tax : result.outside_pre_tax;
    WalkItemsUnder(first, "编号",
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
    const std::string id = RecheckReader::Text(group, "取费标准ID");
    if (id == "0") continue;
    for (const Node first : group.Child("技术措施部分").Children()) {
      WalkItemsUnder(first, "序号",
                     "单价措施工程量清单综合单价!=人工单价+材料单价+机械单价+主材单价+设备单价+管理费+利润：",
                     ProductForm::kDirect, reader, lines, [&](double total) { unit_price_total.Add(total); });
    }
    CheckTotalPriceMeasures(group.Child("其他措施部分"), id, unit, reader, lines);
  }
  return {LinesText(lines), unit_price_total.Value()};
}

std::string PrecheckOtherItems(Node section, const RecheckUnit& unit) {
  FindingLines lines;
  const RecheckReader reader(unit.name, lines);
  FixedPointSum listed;
  for (const Node group : section.Children()) {
    if (RecheckReader::Text(group, "取费标准ID") != "0") continue;
    for (const Node row : group.Children()) {
      const std::string seq = RecheckReader::Text(row, "序号");
      const std::int32_t category = reader.Integer(row, "费用类别");
      if (category != 4 && !ContainsText(seq, ".") && !platform::TrimView(seq).empty()) {
        listed.Add(reader.Number(row, "合价"));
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
    const std::string id = RecheckReader::Text(group, "取费标准ID");
    if (id == "0") continue;
    const std::string fee_standard = FeeStandardName(unit, id);
    for (const Node row : group.Children()) {
      const double quantity = reader.Number(row, "工程量");
      const double price = reader.Number(row, "单价");
      const double amount = reader.Number(row, "合价");
      if (ItemAmountsDiffer(RoundHalfUp(quantity * price, 2), amount)) {
        lines.push_back("取费标准=" + fee_standard + "  " + RecheckReader::Text(row, "名称") +
                        " : 计日工项目单价(" + FloatToStr(price) + ")*数量(" + FloatToStr(quantity) +
                        ")!=合价(" + FloatToStr(amount) + ")");
      }
    }
  }
  return LinesText(lines);
}

}  // namespace checks::recheck
