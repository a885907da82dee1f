// The resource list of a national unit (or of the project as a whole, 工程ID 0) into 工料机: one row per
// LabourMaterialsEquipmentsMachinesSummary child of the parent, with the supplier, kind and
// extension kind as words and the resource's composition in 材料明细.
#include <array>
#include <string>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/material_memo.h"
#include "common/text_helpers.h"

namespace browse {

namespace {

constexpr std::string_view kResourceElement = "LabourMaterialsEquipmentsMachinesSummary";
constexpr std::string_view kCompositionElement = "LabourMaterialsEquipmentsMachinesElement";

// Copied as they stand, before 工料类型 (Kind) and the words derived from it.
constexpr std::array<AttributeColumn, 19> kPriceColumns = {{
    {"编号", "Number", true},           {"名称", "Name", true},                {"规格", "Specification", false},
    {"单位", "Unit", true},             {"数量", "Quantity", false},           {"风险系数", "ProviderRate", false},
    {"预算单价", "ProviderBase", false}, {"增值税率", "TaxRate", false},        {"除税定额价", "NoTaxOrgPrice", false},
    {"除税编制价", "NoTaxPrice", false}, {"含税定额价", "TaxOrgPrice", false},  {"含税编制价", "TaxPrice", false},
    {"除税定额价合价", "NoTaxOrgTotal", false}, {"除税编制价合价", "NoTaxTotal", false},
    {"含税定额价合价", "TaxOrgTotal", false},   {"含税编制价合价", "TaxTotal", false},
    {"变值权重", "Weight", false},      {"基本价格指数", "BasicPrice", false}, {"现行价格指数", "CurrentPrice", false},
}};

// After the kind; Remark has no column of its own and is kept in 产地 (after ProducingArea).
constexpr std::array<AttributeColumn, 11> kDeliveryColumns = {{
    {"工料机归属", "Class", false},     {"商品砼", "Concrete", false},        {"附加属性", "AddiKind", false},
    {"主要材料", "MainMaterial", false}, {"暂估价材料", "ProvisionalMaterial", false},
    {"交货方式", "Delivery", false},    {"送达地点", "Location", false},      {"产地", "ProducingArea", false},
    {"产地", "Remark", false},          {"厂家", "Supplier", false},          {"质量要求", "Character", false},
}};

constexpr std::array<KindDigit, 8> kNationalKinds = {{{'1', "其他"},
                                                      {'2', "人工"},
                                                      {'3', "材料"},
                                                      {'4', "机械"},
                                                      {'5', "主材"},
                                                      {'6', "设备"},
                                                      {'7', "配比"},
                                                      {'8', "机械台班"}}};

constexpr std::array<KindDigit, 4> kExtensionKinds = {
    {{'1', "普通工料"}, {'2', "人工降效"}, {'3', "机械降效"}, {'4', "暂估价材料"}}};

// 1 乙供, 2 甲供, 3 甲招乙供 by the whole number the text begins with; any other text as it stands.
std::string SupplierOf(std::string_view provider) {
  switch (LeadingInteger(provider)) {
    case 1:
      return "乙供";
    case 2:
      return "甲供";
    case 3:
      return "甲招乙供";
    default:
      return std::string(provider);
  }
}

// One line per child of the resource: Number, Quantity, NOCost and Remark as present, a separator
// before a value only when the line so far is not empty.
std::string CompositionLines(platform::xml::Node resource) {
  StagingMemo lines;
  for (const platform::xml::Node part : resource.Children()) {
    std::string line;
    for (std::string_view attribute : {"Number", "Quantity", "NOCost", "Remark"}) {
      if (!part.HasAttribute(attribute)) continue;
      if (!line.empty()) line += FieldSeparator;
      line += part.AttributeValue(attribute);
    }
    lines.AddLine(line);
  }
  return lines.text();
}

}  // namespace

void ImportGbResourceSummary(platform::db::Connection& staging, std::int64_t project_id,
                             platform::xml::Node parent) {
  if (!parent) return;
  StagingRows rows;
  if (!rows.Open(staging, "工料机")) return;
  for (const platform::xml::Node resource : parent.Children(kResourceElement)) {
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    SetAttributeColumns(rows, resource, kPriceColumns);
    rows.Set("供应方", resource.HasAttribute("Provider") ? SupplierOf(resource.AttributeValue("Provider")) : std::string());
    const std::string kind = RequiredAttribute(resource, "Kind");
    rows.Set("工料类型", kind);
    rows.Set("Mark", KindWordOf(kind, kNationalKinds));
    if (resource.HasAttribute("ExtKind")) rows.Set("扩展属性", KindWordOf(resource.AttributeValue("ExtKind"), kExtensionKinds));
    SetAttributeColumns(rows, resource, kDeliveryColumns);
    if (!resource.Child(kCompositionElement).IsNull()) rows.Set("材料明细", CompositionLines(resource));
    rows.Post();
  }
}

}  // namespace browse
