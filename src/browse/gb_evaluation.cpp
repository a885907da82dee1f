// The evaluation materials of a national unit (or of the project, 工程ID 0) into 甲方指定评标材料.
#include <array>
#include <string>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"

namespace browse {

namespace {

// Code is the evaluation code and Number the resource's; Price the control price and ResClassValue
// the class value (the names cross over: they are what the file means).
constexpr std::array<AttributeColumn, 19> kColumns = {{
    {"评标主要材料编码", "Code", true}, {"名称", "Name", true},           {"编码", "Number", false},
    {"规格", "Specification", false},   {"单位", "Unit", true},           {"控制单价", "Price", false},
    {"最高限价", "LimitedPrice", false}, {"控制价", "ResClassValue", false}, {"数量", "Quantity", false},
    {"合价", "Total", false},           {"运算符", "ProviderExp", false},  {"风险系数", "ProviderRate", false},
    {"基准单价", "ProviderBase", false}, {"交货方式", "Delivery", false},   {"送达地点", "DeliPlace", false},
    {"产地", "ProducingArea", false},   {"厂家", "Supplier", false},       {"质量要求", "Character", false},
    {"备注", "Remark", false},
}};

}  // namespace

void ImportGbEvaluationMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                 platform::xml::Node parent) {
  if (!parent) return;
  StagingRows rows;
  if (!rows.Open(staging, "甲方指定评标材料")) return;
  int place = 0;
  for (const platform::xml::Node material : parent.Children("BidEvaluationMainMaterial")) {
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    rows.Set("Sort", std::to_string(++place));
    SetAttributeColumns(rows, material, kColumns);
    rows.Post();
  }
}

}  // namespace browse
