// The resource summary (工料机汇总) of a regional unit into 工料机: one row per resource, with the
// supplier and kind as words and, for a mix or a machine, its parts in 材料明细.
#include <array>
#include <string>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_sections.h"

namespace browse {

namespace {

constexpr std::string_view kMachineOrMix = "机材";  // the kind of a code with none of the digits

// The attributes copied as they stand, in the order of the row: those before 供应方 (which is derived)
// and those after it. Reading them in this order names the first missing one in a load error.
constexpr std::array<AttributeColumn, 3> kColumnsBeforeSupplier = {{
    {"编号", "编码", true}, {"名称", "名称", true}, {"规格", "规格", false},
}};
constexpr std::array<AttributeColumn, 12> kColumnsAfterSupplier = {{
    {"单位", "单位", true},          {"预算单价", "单价", true},      {"数量", "总用量", true},
    {"合价", "合价", true},          {"工料类型", "工料类型", true},  {"标准编码", "标准编码", true},
    {"定额库编号", "定额库编号", true}, {"主要材料", "主要材料", true}, {"暂估价材料", "暂估价材料", true},
    {"基价", "基价", false},         {"增值税率", "增值税税率", false}, {"含税单价", "含税单价", false},
}};

// The parts of a resource in 材料明细: once it has a 配比明细 child, every child read as a mix part
// (supplier, code, consumption, all required); once it has a 机械组成明细 child, every child read as a
// machine part (code and consumption, third field empty), whose lines replace a mix's. A resource with
// both kinds of child thus still needs 供应方 on each part. Empty when it has neither.
std::string PartLines(platform::xml::Node resource) {
  std::string text;
  if (!resource.Child("配比明细").IsNull()) {
    StagingMemo lines;
    for (const platform::xml::Node part : resource.Children()) {
      const std::string supplier(RegionalSupplierWord(RequiredAttribute(part, "供应方")));
      lines.AddFields({RequiredAttribute(part, "工料机编码"), RequiredAttribute(part, "消耗量"), supplier});
    }
    text = lines.text();
  }
  if (!resource.Child("机械组成明细").IsNull()) {
    StagingMemo lines;
    for (const platform::xml::Node part : resource.Children())
      lines.AddFields({RequiredAttribute(part, "工料机编码"), RequiredAttribute(part, "消耗量"), ""});
    text = lines.text();
  }
  return text;
}

}  // namespace

void ImportZtbResourceSummary(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, "工料机")) return;
  for (const platform::xml::Node resource : section.Children()) {
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    SetAttributeColumns(rows, resource, kColumnsBeforeSupplier);
    rows.Set("供应方", RegionalSupplierWord(RequiredAttribute(resource, "供应方")));
    SetAttributeColumns(rows, resource, kColumnsAfterSupplier);
    const std::string_view kind = KindWordOf(resource.AttributeValue("工料类型"), RegionalKinds());
    rows.Set("Mark", kind.empty() ? kMachineOrMix : kind);
    const std::string parts = PartLines(resource);
    if (!parts.empty()) rows.Set("材料明细", parts);
    rows.Post();
  }
}

}  // namespace browse
