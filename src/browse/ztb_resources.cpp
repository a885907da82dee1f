// The resource summary (工料机汇总) of a regional unit into 工料机: one row per resource, with the
// supplier and kind as words and, for a mix or a machine, its parts in 材料明细.
#include <array>
#include <string>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_sections.h"
#include "common/exchange_format.h"

namespace browse {

namespace {

namespace bill = exchange_format::bill;
namespace resources = exchange_format::resources;

constexpr std::string_view kMachineOrMix = "机材";  // the kind of a code with none of the digits

// The attributes copied as they stand, in the order of the row: those before 供应方 (which is derived)
// and those after it. Reading them in this order names the first missing one in a load error.
constexpr std::array<AttributeColumn, 3> kColumnsBeforeSupplier = {{
    {"编号", resources::kCode, true},
    {"名称", resources::kName, true},
    {"规格", resources::kSpecification, false},
}};
constexpr std::array<AttributeColumn, 12> kColumnsAfterSupplier = {{
    {"单位", resources::kUnit, true},
    {"预算单价", resources::kPrice, true},
    {"数量", resources::kTotalQuantity, true},
    {"合价", resources::kAmount, true},
    {"工料类型", resources::kKind, true},
    {"标准编码", resources::kStandardCode, true},
    {"定额库编号", resources::kQuotaLibraryNo, true},
    {"主要材料", resources::kMainMaterial, true},
    {"暂估价材料", resources::kProvisional, true},
    {"基价", resources::kBasePrice, false},
    {"增值税率", resources::kVatRate, false},
    {"含税单价", resources::kTaxedPrice, false},
}};

// The parts of a resource in 材料明细: once it has a 配比明细 child, every child read as a mix part
// (supplier, code, consumption, all required); once it has a 机械组成明细 child, every child read as a
// machine part (code and consumption, third field empty), whose lines replace a mix's. A resource with
// both kinds of child thus still needs 供应方 on each part. Empty when it has neither.
std::string PartLines(platform::xml::Node resource) {
  std::string text;
  if (!resource.Child(resources::kMixPart).IsNull()) {
    StagingMemo lines;
    for (const platform::xml::Node part : resource.Children()) {
      const std::string supplier(RegionalSupplierWord(RequiredAttribute(part, bill::kSupplier)));
      lines.AddFields(
          {RequiredAttribute(part, bill::kResourceCode), RequiredAttribute(part, bill::kConsumption), supplier});
    }
    text = lines.text();
  }
  if (!resource.Child(resources::kMachinePart).IsNull()) {
    StagingMemo lines;
    for (const platform::xml::Node part : resource.Children())
      lines.AddFields({RequiredAttribute(part, bill::kResourceCode), RequiredAttribute(part, bill::kConsumption), ""});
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
