// The other items (其他项目, nested to any depth) and the day work (计日工) of a regional unit, each row
// with the 取费标准ID of the group element it stands in.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_sections.h"
#include "common/exchange_format.h"

namespace browse {

namespace {

// 单位 is read when present: the import accepts rows without it (a total such as 专业工程暂估价), so a
// file it takes can also be browsed.
namespace other_items = exchange_format::other_items;
namespace day_work = exchange_format::day_work;

constexpr std::array<AttributeColumn, 10> kOtherItemColumns = {{
    {"序号", other_items::kSeq, true},
    {"名称", other_items::kName, true},
    {"单位", other_items::kUnit, false},
    {"费用代号", other_items::kFeeCode, true},
    {"计算基数", other_items::kBase, false},
    {"计算基础", other_items::kBasis, false},
    {"费率", other_items::kRate, true},
    {"合价", other_items::kAmount, false},
    {"备注", other_items::kRemark, false},
    {"费用类别", other_items::kCategory, true},
}};

// The day-work column 费用类别 takes the element's 费用类型.
constexpr std::array<AttributeColumn, 8> kDayWorkColumns = {{
    {"编码", day_work::kCode, true},
    {"名称", day_work::kName, true},
    {"单位", day_work::kUnit, true},
    {"工程量", day_work::kQuantity, true},
    {"单价", day_work::kPrice, true},
    {"合价", day_work::kAmount, true},
    {"费用类别", day_work::kKind, true},
    {"备注", day_work::kRemark, false},
}};

}  // namespace

// Every element below a group is a row, followed by the rows nested in it, depth first in document
// order. The nesting is walked with a stack of its own, so no depth of the file can exhaust ours.
void ImportZtbOtherItems(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, "其他项目")) return;
  for (const platform::xml::Node group : section.Children()) {
    const std::string fee_standard_id = RequiredAttribute(group, exchange_format::fee_standard::kId);
    std::vector<platform::xml::Node> pending;  // rows still to write, the next one last
    auto push_children = [&pending](platform::xml::Node node) {
      const std::vector<platform::xml::Node> children = node.Children();
      pending.insert(pending.end(), children.rbegin(), children.rend());
    };
    push_children(group);
    while (!pending.empty()) {
      const platform::xml::Node item = pending.back();
      pending.pop_back();
      rows.Append();
      rows.SetInteger("工程ID", project_id);
      rows.Set("取费标准ID", fee_standard_id);
      SetAttributeColumns(rows, item, kOtherItemColumns);
      rows.Post();
      push_children(item);
    }
  }
}

void ImportZtbDayWork(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, "计日工")) return;
  for (const platform::xml::Node group : section.Children()) {
    const std::string fee_standard_id = RequiredAttribute(group, exchange_format::fee_standard::kId);
    for (const platform::xml::Node item : group.Children()) {
      rows.Append();
      rows.SetInteger("工程ID", project_id);
      rows.Set("取费标准ID", fee_standard_id);
      SetAttributeColumns(rows, item, kDayWorkColumns);
      rows.Post();
    }
  }
}

}  // namespace browse
