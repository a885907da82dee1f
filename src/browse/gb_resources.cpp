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

// The attributes of a resource read besides its columns.
constexpr std::array<std::string_view, 3> kResourceAttributes = {national::kProvider, national::kKind,
                                                                 national::kExtKind};

constexpr std::array<std::string_view, 4> kCompositionFields = {national::kNumber, national::kQuantity,
                                                                national::kNOCost, national::kRemark};

// One line per child of the resource: Number, Quantity, NOCost and Remark as present, a separator
// before a value only when the line so far is not empty.
std::string CompositionLines(platform::xml::Node resource, ElementColumns& part_reader) {
  StagingMemo lines;
  for (const platform::xml::Node part : resource.Children()) {
    part_reader.Read(part);
    std::string line;
    for (std::string_view attribute : kCompositionFields) {
      const char* value = part_reader.Find(attribute);
      if (value == nullptr) continue;
      if (!line.empty()) line += FieldSeparator;
      line += value;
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
  // Each resource's attributes are read in one walk and the columns found in the table once.
  ElementColumns resource_reader({kPriceColumns, kDeliveryColumns}, kResourceAttributes);
  ElementColumns part_reader({}, kCompositionFields);
  StagingColumn project_column("工程ID"), supplier("供应方"), kind_column("工料类型"), mark("Mark"),
      extension("扩展属性"), composition("材料明细");
  for (const platform::xml::Node resource : parent.Children(kResourceElement)) {
    rows.Append();
    project_column.SetInteger(rows, project_id);
    resource_reader.Read(resource);
    resource_reader.WriteList(rows, 0);  // before the kind
    const char* provider = resource_reader.Find(national::kProvider);
    supplier.Set(rows, provider != nullptr ? SupplierOf(provider) : std::string());
    const std::string_view kind = resource_reader.Required(national::kKind);
    kind_column.Set(rows, kind);
    mark.Set(rows, KindWordOf(kind, kNationalKinds));
    if (const char* extension_kind = resource_reader.Find(national::kExtKind))
      extension.Set(rows, KindWordOf(extension_kind, kExtensionKinds));
    resource_reader.WriteList(rows, 1);
    if (!resource.Child(kCompositionElement).IsNull())
      composition.Set(rows, CompositionLines(resource, part_reader));
    rows.Post();
  }
}

}  // namespace browse
