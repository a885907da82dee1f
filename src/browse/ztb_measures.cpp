// The measures (措施项目) of a regional unit: the technical measures into 措施表 as group rows (部)
// with the bill rows of their items, the other measures into 其他措施. Group and 其他措施 rows carry
// the 取费标准ID of their 措施项目分部; the bill rows carry their own.
#include <array>
#include <optional>
#include <string>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_bill_items.h"
#include "browse/ztb_sections.h"
#include "common/exchange_format.h"
#include "platform/xml_walker.h"

namespace browse {

namespace {

namespace measures = exchange_format::measures;

constexpr std::array<AttributeColumn, 3> kGroupColumns = {
    {{"编号", measures::kSeq, true}, {"名称", measures::kName, true}, {"单位", measures::kUnit, true}}};

constexpr std::array<AttributeColumn, 10> kOtherMeasureColumns = {{
    {"序号", measures::kSeq, true},
    {"名称", measures::kName, true},
    {"单位", measures::kUnit, true},
    {"费用代号", measures::kFeeCode, true},
    {"计算基数", measures::kBase, false},
    {"计算基础", measures::kBasis, false},
    {"费率", measures::kRate, true},
    {"合价", measures::kAmount, false},
    {"备注", measures::kRemark, false},
    {"费用类别", measures::kCategory, true},
}};

// The group rows below the node (each group before its own groups, then its items), then the
// bill rows of the node's own items, which start without the tax-exempt flag. The walk keeps a stack
// of its own: groups nested any depth load without exhausting the call stack.
void WriteTechnicalMeasures(StagingRows& rows, std::int64_t project_id, const std::string& fee_standard_id,
                            platform::xml::Node node) {
  // The state of a level is the element whose children it holds; its items are written when the
  // level is left, after the groups among them.
  platform::xml::WalkElements(
      node, node,
      [&](platform::xml::Node group, platform::xml::Node&, int) -> std::optional<platform::xml::Node> {
        if (group.Name() != measures::kItemGroup) return std::nullopt;
        rows.Append();
        rows.SetInteger("工程ID", project_id);
        rows.Set("取费标准ID", fee_standard_id);
        SetAttributeColumns(rows, group, kGroupColumns);
        rows.Set("Mark", "部");
        rows.Post();
        return group;
      },
      [&](platform::xml::Node owner) { WriteZtbBillItems(rows, project_id, false, owner); });
}

// 措施表 is opened once for the whole part: opening it again per group would read the rowids of the
// whole table each time.
void ImportTechnicalMeasures(platform::db::Connection& staging, std::int64_t project_id,
                             const std::string& fee_standard_id, platform::xml::Node node) {
  if (!node) return;
  StagingRows rows;
  if (!rows.Open(staging, "措施表")) return;
  rows.NumberAsRenumbered(true);
  WriteTechnicalMeasures(rows, project_id, fee_standard_id, node);
}

}  // namespace

void ImportZtbMeasures(platform::db::Connection& staging, std::int64_t project_id,
                       platform::xml::Node section) {
  if (!section) return;
  // Without 其他措施 the technical measures are not read either.
  StagingRows other_measures;
  if (!other_measures.Open(staging, "其他措施")) return;
  for (const platform::xml::Node part : section.Children()) {
    const std::string fee_standard_id = RequiredAttribute(part, exchange_format::fee_standard::kId);
    ImportTechnicalMeasures(staging, project_id, fee_standard_id, part.Child(measures::kUnitPricePart));
    for (const platform::xml::Node measure : part.Child(measures::kLumpSumPart).Children()) {
      other_measures.Append();
      other_measures.SetInteger("工程ID", project_id);
      other_measures.Set("取费标准ID", fee_standard_id);
      SetAttributeColumns(other_measures, measure, kOtherMeasureColumns);
      other_measures.Post();
    }
  }
}

}  // namespace browse
