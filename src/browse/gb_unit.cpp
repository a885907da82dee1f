// One UnitWorks of a national file: its row of 工程项目_Gb with costs and features, then its sections
// (fee summary, resources, bills, measures, other items, statutory fees and tax, evaluation
// materials), all in one transaction.
#include <array>
#include <string>
#include <vector>

#include "browse/gb_rows.h"
#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "platform/db/transaction.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

constexpr std::array<AttributeColumn, 15> kUnitColumns = {{
    {"工程编号", national::kNumber, true},        {"工程名称", national::kName, true},       {"标段名称", national::kSegment, false},
    {"计价类别", national::kValuationMethod, true}, {"计税模式", national::kTaxModel, true},  {"总造价", national::kTotal, false},
    {"专业类别", national::kSpecialty, false},    {"工程用途", national::kPurposes, false},  {"建设规模", national::kScale, false},
    {"建设规模单位", national::kScaleUnit, false}, {"清单库", national::kBillDataBase, false}, {"定额库", national::kNormDataBase, false},
    {"费用代号", national::kCode, false},         {"总说明", national::kExplains, false},    {"备注", national::kRemark, false},
}};

constexpr std::array<AttributeColumn, 7> kStatutoryColumns = {{
    {"名称", national::kName, true},      {"计算基础", national::kCalBasis, false}, {"计算基数", national::kQtyFormula, false},
    {"费率", national::kRate, false},     {"金额", national::kTotal, false},        {"费用代号", national::kCode, false},
    {"备注", national::kRemark, false},
}};

// One line per child of the first AttrInfo: Name, then Value, Code and Remark as present.
std::string UnitFeatures(platform::xml::Node unit) {
  StagingMemo lines;
  for (const platform::xml::Node feature : unit.Child(national::kAttrInfo).Children()) {
    PlacedFields line;
    line.Add(RequiredAttribute(feature, national::kName));
    for (std::string_view attribute : {national::kValue, national::kCode, national::kRemark})
      if (feature.HasAttribute(attribute)) line.Add(feature.AttributeValue(attribute));
    lines.AddLine(line.text());
  }
  return lines.text();
}

// The unit's row; returns its 工程ID (its rowid, which every row of the table takes as 工程ID), 0 when
// the table cannot be opened.
std::int64_t WriteUnitRow(platform::db::Connection& staging, platform::xml::Node unit, const std::string& number,
                          std::int64_t parent_key) {
  StagingRows rows;
  if (!rows.Open(staging, "工程项目_Gb")) return 0;
  const std::int64_t sort = NextSort(staging, "工程项目_Gb");
  rows.Append();
  rows.SetInteger("Sort", sort);
  SetAttributeColumns(rows, unit, kUnitColumns);
  rows.SetInteger("LEVEL", 3);
  rows.SetInteger("PARENT", parent_key);
  rows.Set("序号", number);
  rows.Set("Mark", "定额");
  SetSummaryOfCost(rows, unit, false);
  rows.Post();
  const std::int64_t unit_id = rows.LastRowId();
  staging.execute("update 工程项目_Gb set 工程ID=rowid");
  staging.execute("update 工程项目_Gb set 工程特征=? where 工程ID=?",
                  {platform::db::Value(UnitFeatures(unit)), platform::db::Value(unit_id)});
  return unit_id;
}

}  // namespace

void ImportGbStatutoryFees(platform::db::Connection& staging, std::int64_t project_id, platform::xml::Node element) {
  if (!element) return;
  StagingRows rows;
  if (!rows.Open(staging, "规费表")) return;
  std::vector<platform::xml::Node> pending{element};  // the next element last
  while (!pending.empty()) {
    const platform::xml::Node node = pending.back();
    pending.pop_back();
    const std::string_view name = node.Name();
    if (name == national::kStatutoryFees || name == national::kStatutoryFeesItem || name == national::kTaxItem) {
      rows.Append();
      rows.SetInteger("工程ID", project_id);
      SetAttributeColumns(rows, node, kStatutoryColumns);
      rows.Set("取费信息", "");
      rows.Set("Mark", "规费");
      rows.Post();
    }
    const std::vector<platform::xml::Node> children = node.Children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
}

// The unit's row is written in the unit's transaction too, so a unit whose load ends leaves nothing.
void ImportGbUnitWorks(platform::db::Connection& staging, platform::xml::Node unit, const std::string& number,
                       std::int64_t parent_key) {
  platform::db::Transaction transaction(staging);
  const std::int64_t unit_id = WriteUnitRow(staging, unit, number, parent_key);
  if (unit_id == 0) return;  // 工程项目_Gb could not be opened: the unit is skipped
  ImportGbFeeSummary(staging, unit_id, unit.Child(national::kUnitWorksSummary));
  if (!unit.Child(national::kLabourMaterialsEquipmentsMachinesSummary).IsNull()) ImportGbResourceSummary(staging, unit_id, unit);
  ImportGbDivisionalAndElementalWorks(staging, unit_id, unit.Child(national::kDivisionalAndElementalWorks));
  ImportGbPreliminaries(staging, unit_id, unit.Child(national::kPreliminaries));
  ImportGbSundry(staging, unit_id, unit.Child(national::kSundry));
  ImportGbStatutoryFees(staging, unit_id, unit.Child(national::kStatutoryFees));
  ImportGbStatutoryFees(staging, unit_id, unit.Child(national::kTax));
  if (!unit.Child(national::kBidEvaluationMainMaterial).IsNull()) ImportGbEvaluationMaterials(staging, unit_id, unit);
  transaction.commit();
}

}  // namespace browse
