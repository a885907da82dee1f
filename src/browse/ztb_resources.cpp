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

// The attributes copied as they stand; 供应方, Mark and 材料明细 are derived.
constexpr std::array<AttributeColumn, 15> kColumns = {{
    {"编号", "编码", true},          {"名称", "名称", true},          {"规格", "规格", false},
    {"单位", "单位", true},          {"预算单价", "单价", true},      {"数量", "总用量", true},
    {"合价", "合价", true},          {"工料类型", "工料类型", true},  {"标准编码", "标准编码", true},
    {"定额库编号", "定额库编号", true}, {"主要材料", "主要材料", true}, {"暂估价材料", "暂估价材料", true},
    {"基价", "基价", false},         {"增值税率", "增值税税率", false}, {"含税单价", "含税单价", false},
}};

bool HasParts(platform::xml::Node resource) {
  return !resource.Child("配比明细").IsNull() || !resource.Child("机械组成明细").IsNull();
}

// The parts of a mix (配比明细, with a supplier) or a machine (机械组成明细, third field empty): one
// line for every child of the resource once it has a child of that kind. A machine's lines replace
// a mix's when a resource has both.
std::string PartLines(platform::xml::Node resource) {
  const bool machine = !resource.Child("机械组成明细").IsNull();
  StagingMemo lines;
  for (const platform::xml::Node part : resource.Children()) {
    const std::string supplier = machine ? "" : std::string(RegionalSupplierWord(RequiredAttribute(part, "供应方")));
    lines.AddFields({RequiredAttribute(part, "工料机编码"), RequiredAttribute(part, "消耗量"), supplier});
  }
  return lines.text();
}

}  // namespace

void ImportZtbResourceSummary(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, "工料机")) return;
  for (const platform::xml::Node resource : section.Children()) {
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    SetAttributeColumns(rows, resource, kColumns);
    rows.Set("供应方", RegionalSupplierWord(RequiredAttribute(resource, "供应方")));
    const std::string_view kind = KindWordOf(resource.AttributeValue("工料类型"), RegionalKinds());
    rows.Set("Mark", kind.empty() ? kMachineOrMix : kind);
    if (HasParts(resource)) rows.Set("材料明细", PartLines(resource));
    rows.Post();
  }
}

}  // namespace browse
