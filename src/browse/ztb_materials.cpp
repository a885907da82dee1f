// The four material lists of a regional unit: the evaluation materials, the provisional-price
// materials, the employer's materials, and the contractor's materials in the table of their
// price-adjustment method. Every child of a list is one row, with its 1-based place as Sort.
#include <array>
#include <span>
#include <string>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_sections.h"
#include "common/exchange_format.h"

namespace browse {

namespace {

namespace materials = exchange_format::materials;
using materials::kPriceInformationMethod;

constexpr std::array<AttributeColumn, 7> kEvaluationColumns = {{
    {"编码", materials::kCode, true},
    {"名称", materials::kName, true},
    {"规格", materials::kSpecification, false},
    {"备注", materials::kRemark, false},
    {"单位", materials::kUnit, true},
    {"控制单价", materials::kControlPrice, true},
    {"工料类型", materials::kKind, false},
}};

constexpr std::array<AttributeColumn, 13> kProvisionalColumns = {{
    {"编码", materials::kCode, true},
    {"名称", materials::kName, true},
    {"规格", materials::kSpecification, false},
    {"单位", materials::kUnit, true},
    {"单价", materials::kPrice, true},
    {"确认单价", "确认单价", false},
    {"暂估数量", "暂估数量", false},
    {"确认数量", "确认数量", false},
    {"暂估合价", "暂估合价", false},
    {"确认合价", "确认合价", false},
    {"单价差额", "单价差额", false},
    {"合价差额", "合价差额", false},
    {"备注", materials::kRemark, false},
}};

// The columns after 序号, 编码 and 名称 (名称 is 名称规格型号, replaced by 名称 when both are there).
constexpr std::array<AttributeColumn, 7> kEmployerColumns = {{
    {"规格", materials::kSpecification, false},
    {"单位", materials::kUnit, true},
    {"数量", materials::kQuantity, true},
    {"单价", materials::kPrice, true},
    {"交货方式", materials::kDelivery, true},
    {"送达地点", materials::kDestination, true},
    {"备注", materials::kRemark, true},
}};

constexpr std::array<AttributeColumn, 9> kPriceInformationColumns = {{
    {"规格", materials::kSpecification, false},
    {"单位", materials::kUnit, true},
    {"数量", materials::kQuantity, true},
    {"基准单价", materials::kBasePrice, true},
    {"投标单价", materials::kBidPrice, true},
    {"发包人确认单价", materials::kConfirmedPrice, true},
    {"合计价差", materials::kPriceDifference, true},
    {"风险系数", materials::kRiskFactor, true},
    {"备注", materials::kRemark, true},
}};

constexpr std::array<AttributeColumn, 5> kPriceIndexColumns = {{
    {"规格", materials::kSpecification, false},
    {"变值权重", "变值权重", true},
    {"基本价格指数", "基本价格指数", true},
    {"现行价格指数", "现行价格指数", true},
    {"备注", materials::kRemark, true},
}};

// What a list writes into a row besides 工程ID and Sort.
using RowFiller = void (*)(StagingRows&, platform::xml::Node);

void WriteList(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node section,
               std::string_view table, RowFiller fill) {
  StagingRows rows;
  if (!rows.Open(staging, table)) return;
  int place = 0;
  for (const platform::xml::Node child : section.Children()) {
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    rows.Set("Sort", std::to_string(++place));
    fill(rows, child);
    rows.Post();
  }
}

// 序号, 编码, then 名称 from 名称规格型号 or, when present, 名称; then the list's own columns.
void WriteNumberedMaterial(StagingRows& rows, platform::xml::Node material, std::span<const AttributeColumn> rest) {
  rows.SetRequired("序号", material, materials::kSeq);
  rows.SetOptional("编码", material, materials::kCode);
  rows.SetOptional("名称", material, materials::kSpecName);
  rows.SetOptional("名称", material, materials::kName);
  SetAttributeColumns(rows, material, rest);
}

}  // namespace

void ImportZtbEvaluationMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                  platform::xml::Node section) {
  if (!section) return;
  WriteList(staging, project_id, section, "甲方指定评标材料", [](StagingRows& rows, platform::xml::Node material) {
    SetAttributeColumns(rows, material, kEvaluationColumns);
    if (material.HasAttribute(materials::kKind))
      rows.Set("Mark", KindWordOf(material.AttributeValue(materials::kKind), RegionalKinds()));
  });
}

void ImportZtbProvisionalMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                   platform::xml::Node section) {
  if (!section) return;
  WriteList(staging, project_id, section, "甲方指定暂估价材料", [](StagingRows& rows, platform::xml::Node material) {
    SetAttributeColumns(rows, material, kProvisionalColumns);
  });
}

void ImportZtbEmployerMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                platform::xml::Node section) {
  if (!section) return;
  WriteList(staging, project_id, section, "发包人材料", [](StagingRows& rows, platform::xml::Node material) {
    WriteNumberedMaterial(rows, material, kEmployerColumns);
  });
}

// One 差额调整方法 row for the section, then the rows in the table of that method: the price-information
// table for exactly "造价信息差额调整法", the price-index table for any other text.
void ImportZtbContractorMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                  platform::xml::Node section) {
  if (!section) return;
  const std::string method = RequiredAttribute(section, materials::kAdjustmentMethod);
  {
    StagingRows rows;
    if (!rows.Open(staging, "差额调整方法")) return;
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    rows.Set("差额调整方法", method);
    rows.Post();
  }
  if (method == kPriceInformationMethod)
    WriteList(staging, project_id, section, "承包人材料_信息差额", [](StagingRows& rows, platform::xml::Node material) {
      WriteNumberedMaterial(rows, material, kPriceInformationColumns);
    });
  else
    WriteList(staging, project_id, section, "承包人材料_价格指数", [](StagingRows& rows, platform::xml::Node material) {
      WriteNumberedMaterial(rows, material, kPriceIndexColumns);
    });
}

}  // namespace browse
