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
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

constexpr std::string_view kResourceElement = national::kLabourMaterialsEquipmentsMachinesSummary;
constexpr std::string_view kCompositionElement = national::kLabourMaterialsEquipmentsMachinesElement;

// Copied as they stand, before 工料类型 (Kind) and the words derived from it.
constexpr std::array<AttributeColumn, 19> kPriceColumns = {{
    {"编号", national::kNumber, true},           {"名称", national::kName, true},                {"规格", national::kSpecification, false},
    {"单位", national::kUnit, true},             {"数量", national::kQuantity, false},           {"风险系数", national::kProviderRate, false},
    {"预算单价", national::kProviderBase, false}, {"增值税率", national::kTaxRate, false},        {"除税定额价", national::kNoTaxOrgPrice, false},
    {"除税编制价", national::kNoTaxPrice, false}, {"含税定额价", national::kTaxOrgPrice, false},  {"含税编制价", national::kTaxPrice, false},
    {"除税定额价合价", national::kNoTaxOrgTotal, false}, {"除税编制价合价", national::kNoTaxTotal, false},
    {"含税定额价合价", national::kTaxOrgTotal, false},   {"含税编制价合价", national::kTaxTotal, false},
    {"变值权重", national::kWeight, false},      {"基本价格指数", national::kBasicPrice, false}, {"现行价格指数", national::kCurrentPrice, false},
}};

// After the kind; Remark has no column of its own and is kept in 产地 (after ProducingArea).
constexpr std::array<AttributeColumn, 11> kDeliveryColumns = {{
    {"工料机归属", national::kClass, false},     {"商品砼", national::kConcrete, false},        {"附加属性", national::kAddiKind, false},
    {"主要材料", national::kMainMaterial, false}, {"暂估价材料", national::kProvisionalMaterial, false},
    {"交货方式", national::kDelivery, false},    {"送达地点", national::kLocation, false},      {"产地", national::kProducingArea, false},
    {"产地", national::kRemark, false},          {"厂家", national::kSupplier, false},          {"质量要求", national::kCharacter, false},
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
    for (std::string_view attribute : {national::kNumber, national::kQuantity, national::kNOCost, national::kRemark}) {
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
    rows.Set("供应方", resource.HasAttribute(national::kProvider) ? SupplierOf(resource.AttributeValue(national::kProvider)) : std::string());
    const std::string kind = RequiredAttribute(resource, national::kKind);
    rows.Set("工料类型", kind);
    rows.Set("Mark", KindWordOf(kind, kNationalKinds));
    if (resource.HasAttribute(national::kExtKind)) rows.Set("扩展属性", KindWordOf(resource.AttributeValue(national::kExtKind), kExtensionKinds));
    SetAttributeColumns(rows, resource, kDeliveryColumns);
    if (!resource.Child(kCompositionElement).IsNull()) rows.Set("材料明细", CompositionLines(resource));
    rows.Post();
  }
}

}  // namespace browse
