// The section loaders of the five-point pre-check: each turns one section of one unit into flat
// comparison rows of the tag's table (zbf or tbf), or a material list into rows of Tmp_ClZb/Tmp_ClTb.
// What a loader writes into 工程名称, 编码, 名称, 标志 and 清单 is the key the comparisons match by.
#include <cstdint>
#include <optional>
#include <string>

#include "checks/five_point.h"
#include "checks/scratch_store.h"
#include "common/exchange_format.h"
#include "common/text_helpers.h"
#include "platform/text.h"
#include "platform/xml_walker.h"

using checks::FivePointRun;

namespace bill = exchange_format::bill;
namespace bill_item = exchange_format::bill_item;
namespace day_work = exchange_format::day_work;
namespace fee_standard = exchange_format::fee_standard;
namespace fee_summary = exchange_format::fee_summary;
namespace materials = exchange_format::materials;
namespace measures = exchange_format::measures;
namespace other_items = exchange_format::other_items;

namespace checks {

namespace {

using platform::xml::Node;

// Groups with this 取费标准ID stand for the unit as a whole and are not compared.
constexpr std::string_view kWholeUnitId = "0";
// Joins the unit's name and the fee standard's name in 工程名称: unit "A" with standard "B" gives
// "A：取费标准名称=B".
constexpr std::string_view kFeeStandardHead = "：取费标准名称=";

std::string Text(Node element, std::string_view attribute) {
  return std::string(element.AttributeValue(attribute));
}

std::int64_t Integer(Node element, std::string_view attribute) {
  return LeadingInteger(element.AttributeValue(attribute));
}

}  // namespace

// An item's 名称 holds the name and its description lines: empty lines are dropped, the others
// trimmed and joined by CR LF.
std::string CleanedName(std::string_view text) {
  std::string cleaned;
  for (const std::string& line : SplitLines(text)) {
    if (line.empty()) continue;
    // The test is on the text gathered so far, not on the line's position, so empty lines at the
    // start leave no CR LF in front. The lines "墙体", "" and " 厚200 " give "墙体", CR LF, "厚200".
    if (!cleaned.empty()) cleaned += "\r\n";
    cleaned += platform::TrimView(line);
  }
  return cleaned;
}

}  // namespace checks

using checks::ComparisonRow;
using checks::Integer;
using checks::Text;
using platform::xml::NoState;
using platform::xml::Node;

// Reads the map that LoadProjectRows refills for each unit, so the unit's 取费标准 must be read before
// its section loaders run. An unknown ID gives the empty text and adds no entry to the map.
std::string FivePointRun::FeeStandardName(std::string_view fee_standard_id) const {
  const auto found = FeeStandardNames.find(std::string(fee_standard_id));
  return found == FeeStandardNames.end() ? std::string() : found->second;
}

void FivePointRun::ImportFeeSummary(Node section, std::string_view unit_name, std::string_view tag) {
  // The count runs on through all groups of the section that are not skipped, so a row's number is
  // its place in the walk and not its place among the rows written.
  int nodes = 0;
  for (const Node group : section.Children()) {
    const std::string id = Text(group, fee_standard::kId);
    if (id == checks::kWholeUnitId) continue;
    // The fee standard becomes part of 工程名称, which keeps rows with the same 序号 and name apart when
    // they belong to different standards of one unit.
    const std::string project = std::string(unit_name) + std::string(checks::kFeeStandardHead) + FeeStandardName(id);
    // Three levels below the group, pre-order, every visited row counted; deeper rows are not visited.
    platform::xml::WalkElements(group, NoState{}, [&](Node row, NoState&, int depth) -> std::optional<NoState> {
      // Counted before the category is tested: rows of categories 8, 9, 20 and 22 take the numbers
      // 1 to 4, and those written are "2" and "4".
      ++nodes;
      const std::int64_t category = Integer(row, fee_summary::kCategory);
      // The category only selects the rows here; it is not stored with them. Both ranges include
      // their ends, so 20 and 21 are left out.
      if ((category >= 9 && category <= 19) || (category >= 22 && category <= 27)) {
        checks::AppendComparisonRow(FDZtb, tag,
                                    {project,
                                     std::to_string(nodes),
                                     Text(row, fee_summary::kSeq),
                                     Text(row, fee_summary::kName),
                                     "",
                                     checks::NumberOrNull(row.AttributeValue(fee_summary::kRate)),
                                     {},
                                     "费率检查",
                                     "费用汇总"});
      }
      // Returning a state leads the walk into the row's children and nullopt keeps it out. A row
      // at depth 3 has already been tested and written by now; just its children are left out.
      if (depth < 3) return NoState{};
      return std::nullopt;
    });
  }
}

// The counter belongs to the caller, which starts it at 0 for each unit. A division with items A
// and B followed by an item C beside it gives "1", "2" and "3", since divisions take no number.
void FivePointRun::ImportBoqItems(Node element, std::string_view unit_name, std::string_view tag, int& counter) {
  // Divisions (编号) are walked into at any depth; items (编码) are counted and loaded.
  platform::xml::WalkElements(element, NoState{}, [&](Node child, NoState&, int) -> std::optional<NoState> {
    // This test comes first, so an element with both 编号 and 编码 is walked into as a division and is
    // not loaded as an item.
    if (child.HasAttribute(bill::kDivisionCode)) return NoState{};
    // An element with neither attribute is passed over together with everything below it.
    if (!child.HasAttribute(bill_item::kCode)) return std::nullopt;
    ++counter;
    checks::AppendComparisonRow(FDZtb, tag,
                                {std::string(unit_name),
                                 std::to_string(counter),
                                 Text(child, bill_item::kCode),
                                 checks::CleanedName(child.AttributeValue(bill_item::kName)),
                                 Text(child, bill_item::kUnit),
                                 checks::NumberOrNull(child.AttributeValue(bill_item::kQuantity)),
                                 {},
                                 "项",
                                 "分部分项"});
    // An item's own children are not searched for further items.
    return std::nullopt;
  });
}

void FivePointRun::ImportMeasures(Node section, std::string_view unit_name, std::string_view tag) {
  // One count serves the unit-price items and the total-price measures of all groups, so the
  // numbers do not start again at the next group or part.
  int count = 0;
  // These rows carry the plain unit name in 工程名称, unlike the total-price rows below, so the fee
  // standard plays no part in their key.
  auto unit_price_item = [&](Node item) {
    ++count;
    checks::AppendComparisonRow(FDZtb, tag,
                                {std::string(unit_name),
                                 std::to_string(count),
                                 Text(item, bill_item::kCode),
                                 checks::CleanedName(item.AttributeValue(bill_item::kName)),
                                 Text(item, bill_item::kUnit),
                                 checks::NumberOrNull(item.AttributeValue(bill_item::kQuantity)),
                                 {},
                                 "项",
                                 "技术措施"});
  };
  for (const Node group : section.Children()) {
    const std::string id = Text(group, fee_standard::kId);
    if (id == checks::kWholeUnitId) continue;
    // Unit-price items: directly under 技术措施部分, under a heading, or under a heading in a heading.
    for (const Node a : group.Child(measures::kUnitPricePart).Children()) {
      // 序号 and 编码 are tested separately, so an element with both serves as a heading and as an
      // item. Its children are loaded first: if it holds one item, that item takes number 1 and
      // the element itself number 2.
      if (a.HasAttribute(measures::kSeq)) {
        for (const Node b : a.Children()) {
          if (b.HasAttribute(measures::kSeq)) {
            for (const Node c : b.Children()) {
              // This is the deepest level read, so here 编码 alone decides and a heading is not
              // opened.
              if (c.HasAttribute(bill_item::kCode)) unit_price_item(c);
            }
          }
          if (b.HasAttribute(bill_item::kCode)) unit_price_item(b);
        }
      }
      if (a.HasAttribute(bill_item::kCode)) unit_price_item(a);
    }
    // Total-price measures: categories 1 to 4 give only a rate row, 5 an item and a rate row, any
    // other category only an item row.
    const std::string project = std::string(unit_name) + std::string(checks::kFeeStandardHead) + FeeStandardName(id);
    for (const Node measure : group.Child(measures::kLumpSumPart).Children()) {
      // A measure without 序号 is skipped before the count and uses up no number.
      if (!measure.HasAttribute(measures::kSeq)) continue;
      ++count;
      const std::int64_t category = Integer(measure, measures::kCategory);
      ComparisonRow row{project,
                        std::to_string(count),
                        Text(measure, measures::kSeq),
                        Text(measure, measures::kName),
                        Text(measure, measures::kUnit),
                        checks::NumberOrNull(measure.AttributeValue(measures::kRate)),
                        {},
                        "项",
                        "总价措施"};
      // The item row must be written before the lines below turn the same object into the rate
      // row.
      if (category < 1 || category > 4) checks::AppendComparisonRow(FDZtb, tag, row);
      if (category >= 1 && category <= 5) {
        // The rate row takes a number of its own. Starting from a count of 0, category 5 writes
        // item "1" and rate "2", category 3 writes only rate "2", and category 7 only item "1".
        row.seq = std::to_string(++count);
        // Only the rate row carries the category; the item row leaves it empty.
        row.category = category;
        row.mark = "费率检查";
        checks::AppendComparisonRow(FDZtb, tag, row);
      }
    }
  }
}

void FivePointRun::ImportOtherItems(Node section, std::string_view unit_name, std::string_view tag) {
  // The label carries from row to row (and from group to group) while 序号 holds a ".".
  std::string label;
  for (const Node group : section.Children()) {
    const std::string id = Text(group, fee_standard::kId);
    if (id == checks::kWholeUnitId) continue;
    for (const Node row : group.Children()) {
      // Clearing comes before the category tests, or a new top-level row would lose the label it
      // has just set. With "1" of category 1, "1.1" of category 0 and "2" of category 3, the first
      // two are loaded as 暂列金额 and the third is not loaded.
      if (!ContainsText(row.AttributeValue(other_items::kSeq), ".")) label.clear();
      const std::int64_t category = Integer(row, other_items::kCategory);
      // A row whose 序号 has a "." can also change the label, for itself and for the rows that
      // follow it.
      if (category == 1) label = "暂列金额";
      if (category == 5) label = "专业工程暂估价";
      // The row's whole subtree is loaded under the current label; the categories of the rows
      // inside it are not looked at.
      if (!label.empty()) ImportOtherItemTree(id, label, tag, unit_name, row);
    }
  }
}

void FivePointRun::ImportOtherItemTree(std::string_view fee_standard_id, std::string_view label, std::string_view tag,
                                     std::string_view unit_name, Node element) {
  // The whole tree shares one mark, so it is built once: standard "B" with label 暂列金额 gives
  // "B：暂列金额".
  const std::string mark = FeeStandardName(fee_standard_id) + "：" + std::string(label);
  auto append = [&](Node row) {
    checks::AppendComparisonRow(FDZtb, tag,
                                {std::string(unit_name),
                                 "",
                                 Text(row, other_items::kSeq),
                                 Text(row, other_items::kName),
                                 Text(row, other_items::kUnit),
                                 checks::NumberOrNull(row.AttributeValue(other_items::kAmount)),
                                 {},
                                 mark,
                                 "其他项目"});
  };
  // The walk starts with the children, so the element's own row has to be written separately.
  append(element);
  platform::xml::WalkElements(element, NoState{}, [&](Node row, NoState&, int) -> std::optional<NoState> {
    append(row);
    // A state is returned for every row, so this walk has no depth limit, unlike that of
    // ImportFeeSummary.
    return NoState{};
  });
}

void FivePointRun::ImportDayWork(Node section, std::string_view unit_name, std::string_view tag) {
  // Declared outside the group loop, so the kind also carries over into the next group. Kinds 1, 0
  // and 2 in turn give 人工, 人工 and 材料; rows before the first known kind get a mark that ends in
  // "：".
  std::string kind;  // carried from row to row while 费用类型 names none
  for (const Node group : section.Children()) {
    const std::string id = Text(group, fee_standard::kId);
    if (id == checks::kWholeUnitId) continue;
    const std::string name = FeeStandardName(id);
    for (const Node row : group.Children()) {
      switch (Integer(row, day_work::kKind)) {
        case 1: kind = "人工"; break;
        case 2: kind = "材料"; break;
        case 3: kind = "机械"; break;
        default: break;
      }
      // Every direct child of the group is written, including the row that sets the kind. The fee
      // standard goes into the mark here, and 工程名称 stays the plain unit name.
      checks::AppendComparisonRow(FDZtb, tag,
                                  {std::string(unit_name),
                                   "",
                                   Text(row, day_work::kCode),
                                   Text(row, day_work::kName),
                                   Text(row, day_work::kUnit),
                                   checks::NumberOrNull(row.AttributeValue(day_work::kQuantity)),
                                   {},
                                   name + "：" + kind,
                                   "计日工"});
    }
  }
}

void FivePointRun::ImportMaterialList(Node list, std::string_view unit_name, std::string_view table,
                                    std::string_view label) {
  // The employer's and the contractor's lists number their rows by 序号 and name them by 名称规格型号.
  const bool party_list = ContainsText(label, "发包") || ContainsText(label, "承包");
  // Stays empty for 甲方暂估价材料 and 发包人主要材料, whose rows are stored without a price.
  std::string_view price_attribute;
  if (ContainsText(label, "评标"))
    price_attribute = materials::kControlPrice;
  else if (ContainsText(label, "承包"))
    price_attribute = materials::kBidPrice;
  for (const Node row : list.Children()) {
    checks::MaterialRow material{Text(row, party_list ? materials::kSeq : materials::kCode),
                                 Text(row, party_list ? materials::kSpecName : materials::kName),
                                 Text(row, materials::kUnit),
                                 std::string(unit_name),
                                 {},
                                 std::string(label)};
    // Without a price attribute the price keeps its initial empty value, and no attribute is
    // looked up under an empty name.
    if (!price_attribute.empty()) material.price = checks::NumberOrNull(row.AttributeValue(price_attribute));
    checks::AppendMaterialRow(FDZtb, table, material);
  }
}
