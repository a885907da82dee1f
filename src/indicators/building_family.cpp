/*
 * Builds the indicator block of a building unit from constant tables: overview rows, feature rows
 * and a cost group of four lists. WriteBuildingIndicators creates the elements and passes each
 * table to the shared row and list writers, which take the texts from the unit. BuildingLists
 * gives out the same four list tables and shapes, so a change to a table reaches the written block
 * and the mapping's view of it together.
 */
#include "indicators/building_family.h"

#include "indicators/indicator_lists.h"
#include "indicators/overview_rows.h"
#include "indicators/unit_overview.h"

namespace indicators {

namespace {

using S = Source;
using R = ValueRule;

using namespace overview_rows;  // the rows several families share, by name

// The named rows are shared constants, so editing one of them changes the other tables that use it
// too; a change meant for buildings alone belongs in a row written out here, as the two in full
// are.
constexpr OverviewRow kOverview[] = {
    kClient, kSite, kScope, kDuration, kPricingKind, kQuotaStandard, kBillCode, kPreparer, kPreparerPhone,
    kPreparedBy, kPreparerCertificate, kPreparedOn, kProjectName, kArea,
    {"结构类型", S::kOverview, "结构类型", "结构类型"},
    {"工程用途", S::kOverview, "工程用途", "工程用途"},
    kMaterialSource, kPricingMethod, kTaxMethod, kReviewer, kReviewerPhone, kReviewedBy, kReviewerCertificate,
    kReviewedOn,
};

// The eight areas, storey counts and heights ask for kLeadingNumber. Fields are given by position,
// so the empty fourth one has to stand before the value rule; rows that stop earlier keep the
// defaults of OverviewRow.
constexpr OverviewRow kFeatures[] = {
    {"地上建筑面积", S::kFeatures, "地上建筑面积", "", R::kLeadingNumber},
    {"地下建筑面积", S::kFeatures, "地下建筑面积", "", R::kLeadingNumber},
    {"地上层数", S::kFeatures, "地上层数", "", R::kLeadingNumber},
    {"地下层数", S::kFeatures, "地下层数", "", R::kLeadingNumber},
    {"檐口高度", S::kFeatures, "檐口高度", "", R::kLeadingNumber},
    {"地下室层高", S::kFeatures, "地下室层高", "", R::kLeadingNumber},
    {"首层层高", S::kFeatures, "首层层高", "", R::kLeadingNumber},
    {"标准层层高", S::kFeatures, "标准层层高", "", R::kLeadingNumber},
    {"抗震烈度设防", S::kFeatures, "抗震烈度设防"},
    {"有无人防", S::kFeatures, "有无人防"},
    {"地基处理", S::kFeatures, "地基处理"},
    {"基础类型", S::kFeatures, "基础类别"},  // the host's key differs from the attribute
    {"外墙类型", S::kFeatures, "外墙类型"},
    {"隔墙类型", S::kFeatures, "隔墙类型"},
    {"是否使用商品混凝土", S::kFeatures, "是否使用商品混凝土"},
    {"主要混凝土标号", S::kFeatures, "主要混凝土标号"},
    {"楼地面装饰", S::kFeatures, "楼地面装饰"},
    {"外立面装饰", S::kFeatures, "外立面装饰"},
    {"内墙装饰", S::kFeatures, "内墙装饰"},
    {"天棚装饰", S::kFeatures, "天棚装饰"},
    {"门窗类型", S::kFeatures, "门窗类型"},
    {"屋面防水做法", S::kFeatures, "屋面防水做法"},
    {"地下室防水", S::kFeatures, "地下室防水"},
    {"屋面墙面保温隔热", S::kFeatures, "屋面墙面保温隔热"},
};

// The host numbers its divisions 1 to 22 without 19; the last is 其它 (with 它), keys Aqt_.
constexpr ListRow kDivisions[] = {
    {"土石方工程", "A1_"},
    {"桩与地基基础工程", "A2_"},
    {"砌筑工程", "A3_"},
    {"砼及钢筋工程", "A4_"},
    {"木结构工程", "A5_"},
    {"金属结构工程", "A6_"},
    {"屋面防水工程", "A7_"},
    {"防腐隔热保温工程", "A8_"},
    {"楼地面工程", "A9_"},
    {"墙柱面工程", "A10_"},
    {"天棚工程", "A11_"},
    {"门窗工程", "A12_"},
    {"油漆涂料裱糊工程", "A13_"},
    {"其他装饰工程", "A14_"},
    {"脚手架工程", "A15_"},
    {"垂直运输工程", "A16_"},
    {"模板工程", "A17_"},
    {"混凝土运输及泵送工程", "A18_"},
    {"大型机械设备基础安拆及进退场费", "A20_"},
    {"材料二次运输", "A21_"},
    {"成品保护工程", "A22_"},
    {"其它", "Aqt_"},
};

// Suffixes complete the row's prefix: 钢筋 with "Zy12_" reads Zy12_1 for 总工程量 and Zy12_2 for 百方指标.
constexpr ListAttribute kQuantityShape[] = {{"总工程量", "1"}, {"百方指标", "2"}};

// The underscore ending each prefix keeps the keys apart: Zy1_2 belongs to the first row, while
// Zy12_ opens the twelfth. Numbers 1 to 26 are used up here and 27 starts the resources, so a
// further quantity needs a prefix found in neither table.
constexpr ListRow kMainQuantities[] = {
    {"土石方挖方", "Zy1_"}, {"土石方填方", "Zy2_"}, {"桩基础", "Zy3_"},    {"桩基础m", "Zy4_"},
    {"砌体", "Zy5_"},       {"砼基础", "Zy6_"},     {"砼柱", "Zy7_"},      {"砼梁", "Zy8_"},
    {"砼墙", "Zy9_"},       {"砼楼板", "Zy10_"},    {"砼其他", "Zy11_"},   {"钢筋", "Zy12_"},
    {"金属结构", "Zy13_"},  {"屋面", "Zy14_"},      {"楼地面", "Zy15_"},   {"内墙装饰", "Zy16_"},
    {"外墙装饰", "Zy17_"},  {"门", "Zy18_"},        {"窗", "Zy19_"},       {"基础模板", "Zy20_"},
    {"柱模板", "Zy21_"},    {"梁模板", "Zy22_"},    {"砼墙模板", "Zy23_"}, {"楼板模板", "Zy24_"},
    {"其他模板", "Zy25_"},  {"外墙脚手架", "Zy26_"},
};

// Same suffixes as the quantities, but another name for the total: 人工 puts Zy27_1 into 总工料量.
constexpr ListAttribute kMaterialShape[] = {{"总工料量", "1"}, {"百方指标", "2"}};

// The resources continue the numbers of the quantities: 27 to 38.
constexpr ListRow kMainMaterials[] = {
    {"人工", "Zy27_"}, {"商品砼", "Zy28_"}, {"钢筋", "Zy29_"}, {"水泥", "Zy30_"},   {"砂", "Zy31_"},     {"石", "Zy32_"},
    {"木材", "Zy33_"}, {"砌块m3", "Zy34_"}, {"砖", "Zy35_"},   {"胶合板", "Zy36_"}, {"地板砖", "Zy37_"}, {"墙面砖", "Zy38_"},
};

// Only the cost lines and the divisions sit inside 工程经济指标; quantities and resources hang directly
// on the group.
void WriteBuildingCostIndicators(const IndicatorUnit& unit, platform::xml::Node group) {
  platform::xml::Node economic = group.AddChild("工程经济指标");
  WriteIndicatorList(economic.AddChild("单位工程经济指标"), UnitCostLines(), CostLineShape(), unit);
  WriteIndicatorList(economic.AddChild("分部分项和单价措施经济指标"), kDivisions, DivisionShape(), unit);
  WriteIndicatorList(group.AddChild("主要工程量指标"), kMainQuantities, kQuantityShape, unit);
  WriteIndicatorList(group.AddChild("主要工料指标"), kMainMaterials, kMaterialShape, unit);
}

}  // namespace

// Must list the same rows and shapes as WriteBuildingCostIndicators. The last field tells which
// mapping section feeds the keys: the quantities are marked true as well, because they come from
// the resource section like the materials. The spans point at constant arrays and stay valid after
// the vector is gone.
std::vector<IndicatorList> BuildingLists() {
  return {{UnitCostLines(), CostLineShape(), false},
          {kDivisions, DivisionShape(), false},
          {kMainQuantities, kQuantityShape, true},
          {kMainMaterials, kMaterialShape, true}};
}

void WriteBuildingIndicators(const IndicatorUnit& unit, platform::xml::Node family) {
  WriteOverviewRows(family.AddChild("土建工程概况"), kOverview, unit);
  WriteOverviewRows(family.AddChild("土建工程特征"), kFeatures, unit);
  WriteBuildingCostIndicators(unit, family.AddChild("造价经济指标"));
}

}  // namespace indicators
