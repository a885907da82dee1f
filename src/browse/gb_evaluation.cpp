// The evaluation materials of a national unit (or of the project, 工程ID 0) into 甲方指定评标材料.
#include <array>
#include <string>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

// Code is the evaluation code and Number the resource's; Price the control price and ResClassValue
// the class value (the names cross over: they are what the file means).
constexpr std::array<AttributeColumn, 19> kColumns = {{
    {"评标主要材料编码", national::kCode, true}, {"名称", national::kName, true},           {"编码", national::kNumber, false},
    {"规格", national::kSpecification, false},   {"单位", national::kUnit, true},           {"控制单价", national::kPrice, false},
    {"最高限价", national::kLimitedPrice, false}, {"控制价", national::kResClassValue, false}, {"数量", national::kQuantity, false},
    {"合价", national::kTotal, false},           {"运算符", national::kProviderExp, false},  {"风险系数", national::kProviderRate, false},
    {"基准单价", national::kProviderBase, false}, {"交货方式", national::kDelivery, false},   {"送达地点", national::kDeliPlace, false},
    {"产地", national::kProducingArea, false},   {"厂家", national::kSupplier, false},       {"质量要求", national::kCharacter, false},
    {"备注", national::kRemark, false},
}};

}  // namespace

void ImportGbEvaluationMaterials(platform::db::Connection& staging, std::int64_t project_id,
                                 platform::xml::Node parent) {
  if (!parent) return;
  StagingRows rows;
  if (!rows.Open(staging, "甲方指定评标材料")) return;
  int place = 0;
  for (const platform::xml::Node material : parent.Children(national::kBidEvaluationMainMaterial)) {
    rows.Append();
    rows.SetInteger("工程ID", project_id);
    rows.Set("Sort", std::to_string(++place));
    SetAttributeColumns(rows, material, kColumns);
    rows.Post();
  }
}

}  // namespace browse
