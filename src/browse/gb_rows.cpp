#include "browse/gb_rows.h"

#include <array>
#include <string>

#include "common/text_helpers.h"
#include "platform/db/data_set.h"

namespace browse {

namespace {

constexpr std::array<AttributeColumn, 23> kCostColumns = {{
    {"分部分项工程费", "DivisionalAndElementalWorks", false}, {"措施项目费", "Preliminaries", false},
    {"安全文明施工费", "CostForHSE", false},                  {"其他措施费", "OtherPreliminaries", false},
    {"其他项目费", "SundryCosts", false},                     {"暂列金额", "ProvisionalSums", false},
    {"暂估价材料", "ProvisionalMaterial", false},             {"专业工程暂估价", "SpecialtyProvisionalPrice", false},
    {"计日工费用", "DayWorkRate", false},                     {"总承包服务费", "MainContractorAttendance", false},
    {"索赔费用", "ClaimForLossAndExpenses", false},           {"现场签证费用", "SiteInstruction", false},
    {"规费", "StatutoryFees", false},                         {"税金", "Tax", false},
    {"人工费", "Labor", false},                               {"材料费", "Material", false},
    {"主材设备费", "MainMaterialEquipment", false},           {"主材费", "MainMaterial", false},
    {"设备费", "Equipment", false},                           {"机械费", "Machine", false},
    {"管理费", "Overhead", false},                            {"风险费", "RiskRate", false},
    {"利润", "Profit", false},
}};

}  // namespace

void SetSummaryOfCost(StagingRows& rows, platform::xml::Node owner, bool with_total) {
  const platform::xml::Node summary = owner.Child("SummaryOfCost");
  if (!summary) return;
  if (with_total) rows.SetOptional("总造价", summary, "Total");
  SetAttributeColumns(rows, summary, kCostColumns);
}

std::int64_t NextSort(platform::db::Connection& staging, std::string_view table) {
  platform::db::DataSet last;
  last.open(staging, "select Sort from " + platform::db::QuoteIdentifier(table) + " order by Sort desc limit 1");
  last.first();
  return (last.eof() ? 0 : LeadingInteger(last.field(0).as_text())) + 1;
}

}  // namespace browse
