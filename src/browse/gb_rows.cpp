/*
 * Gives the tree rows of the national loader their cost columns, and any staging table the Sort of
 * its next row. SetSummaryOfCost fills a row that the caller has already appended and will post,
 * so it must run between those two calls. NextSort reads the table itself on each call and
 * reserves nothing: two calls with no row posted in between return the same number.
 */
#include "browse/gb_rows.h"

#include <array>
#include <string>

#include "common/text_helpers.h"
#include "platform/db/data_set.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

// The false in each entry marks the attribute as optional, so a summary may lack any of them
// without ending the load.
constexpr std::array<AttributeColumn, 23> kCostColumns = {{
    {"分部分项工程费", national::kDivisionalAndElementalWorks, false}, {"措施项目费", national::kPreliminaries, false},
    {"安全文明施工费", national::kCostForHSE, false},                  {"其他措施费", national::kOtherPreliminaries, false},
    {"其他项目费", national::kSundryCosts, false},                     {"暂列金额", national::kProvisionalSums, false},
    {"暂估价材料", national::kProvisionalMaterial, false},             {"专业工程暂估价", national::kSpecialtyProvisionalPrice, false},
    {"计日工费用", national::kDayWorkRate, false},                     {"总承包服务费", national::kMainContractorAttendance, false},
    {"索赔费用", national::kClaimForLossAndExpenses, false},           {"现场签证费用", national::kSiteInstruction, false},
    {"规费", national::kStatutoryFees, false},                         {"税金", national::kTax, false},
    {"人工费", national::kLabor, false},                               {"材料费", national::kMaterial, false},
    {"主材设备费", national::kMainMaterialEquipment, false},           {"主材费", national::kMainMaterial, false},
    {"设备费", national::kEquipment, false},                           {"机械费", national::kMachine, false},
    {"管理费", national::kOverhead, false},                            {"风险费", national::kRiskRate, false},
    {"利润", national::kProfit, false},
}};

// The project row's 总造价, written before the others.
constexpr std::array<AttributeColumn, 1> kTotalColumn = {{{"总造价", national::kTotal, false}}};

}  // namespace

void SetSummaryOfCost(StagingRows& rows, platform::xml::Node owner, bool with_total) {
  const platform::xml::Node summary = owner.Child(national::kSummaryOfCost);
  // An owner without a summary is no error: its row just goes without cost values.
  if (!summary) return;
  // One row per owner: the element's attributes are read in one walk rather than once per column.
  ElementColumns columns =
      with_total ? ElementColumns({kTotalColumn, kCostColumns}) : ElementColumns({kCostColumns});
  columns.Write(rows, summary);
}

std::int64_t NextSort(platform::db::Connection& staging, std::string_view table) {
  platform::db::DataSet last;
  // A table name cannot be bound as a parameter, so it is quoted and joined into the text.
  last.open(staging, "select Sort from " + platform::db::QuoteIdentifier(table) + " order by Sort desc limit 1");
  last.first();
  // A last Sort of 12 gives 13; an empty table gives 0 + 1 = 1.
  return (last.eof() ? 0 : LeadingInteger(last.field(0).as_text())) + 1;
}

}  // namespace browse
