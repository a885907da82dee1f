// The other items (其他项目, nested to any depth) and the day work (计日工) of a regional unit, each row
// with the 取费标准ID of the group element it stands in.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_sections.h"

namespace browse {

namespace {

// 单位 is read when present: the import accepts rows without it (a total such as 专业工程暂估价), so a
// file it takes can also be browsed.
constexpr std::array<AttributeColumn, 10> kOtherItemColumns = {{
    {"序号", "序号", true},        {"名称", "名称", true},        {"单位", "单位", false},
    {"费用代号", "费用代号", true}, {"计算基数", "计算基数", false}, {"计算基础", "计算基础", false},
    {"费率", "费率", true},        {"合价", "合价", false},        {"备注", "备注", false},
    {"费用类别", "费用类别", true},
}};

// The day-work column 费用类别 takes the element's 费用类型.
constexpr std::array<AttributeColumn, 8> kDayWorkColumns = {{
    {"编码", "编码", true},     {"名称", "名称", true},   {"单位", "单位", true},
    {"工程量", "工程量", true}, {"单价", "单价", true},   {"合价", "合价", true},
    {"费用类别", "费用类型", true}, {"备注", "备注", false},
}};

}  // namespace

// Every element below a group is a row, followed by the rows nested in it, depth first in document
// order. The nesting is walked with a stack of its own, so no depth of the file can exhaust ours.
void ImportZtbOtherItems(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, "其他项目")) return;
  for (const platform::xml::Node group : section.Children()) {
    const std::string fee_standard_id = RequiredAttribute(group, "取费标准ID");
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
    const std::string fee_standard_id = RequiredAttribute(group, "取费标准ID");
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
