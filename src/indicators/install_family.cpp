/*
 * Writes the installation family's branch of the indicator output, driven by constant tables.
 * WriteInstallIndicators fills the overview and feature elements as attributes, then passes a
 * third child to WriteInstallCostIndicators, which adds the cost, division and quantity lists.
 * InstallLists hands out the same three list tables without a unit, so an edit to a row changes
 * both what is written and what is listed. Rows tagged with a variant belong to one side of a
 * choice by tax method or by rule standard.
 */
#include "indicators/install_family.h"

#include "indicators/overview_rows.h"
#include "indicators/unit_overview.h"

namespace indicators {

namespace {

using S = Source;
using R = ValueRule;
using V = Variant;

using namespace overview_rows;  // the rows several families share, by name

// The order here is the order in which the attributes are set, so moving an entry changes the
// output. The rows themselves are shared, so a change to key or rule belongs in overview_rows and
// reaches the other families too.
constexpr OverviewRow kOverview[] = {
    kClient, kSite, kScope, kPricingKind, kQuotaStandard, kBillCode, kPreparer, kPreparerPhone, kPreparedBy,
    kPreparerCertificate, kPreparedOn, kProjectName, kArea, kDuration, kMaterialSource, kPricingMethod,
    kTaxMethod, kReviewer, kReviewerPhone, kReviewedBy, kReviewerCertificate, kReviewedOn,
};

// These rows read 工程特征, where no placeholder is resolved. The "" in the height row just fills the
// archive key slot so that a rule can follow it.
constexpr OverviewRow kFeatures[] = {
    {"结构及层数", S::kFeatures, "结构及层数"},
    {"建筑高度", S::kFeatures, "建筑高度", "", R::kLeadingNumber},
    {"给水", S::kFeatures, "给水"},
    {"排水", S::kFeatures, "排水"},
    {"电气", S::kFeatures, "电气"},
    {"消防", S::kFeatures, "消防"},
    {"楼宇智能", S::kFeatures, "楼宇智能(含电视、电话)"},  // the host's key names what it holds
    {"通风空调", S::kFeatures, "通风空调"},
    {"燃气", S::kFeatures, "燃气"},
    {"其他", S::kFeatures, "其他"},
};

// No 税前项目费 line; materials and equipment share 材料设备费.
constexpr ListRow kUnitCostLines[] = {
    {"工程总造价", "sZj"},
    {"分部分项和单价措施项目工程费", "sFbdj"},
    {"总价措施项目费", "sZjcs"},
    {"其他项目费", "sQtxm"},
    {"规费", "sGf"},
    {"税金", "sSj", V::kSimpleTax},
    {"增值税", "sZzs", V::kGeneralTax},
    {"人工费", "sRgf"},
    {"材料设备费", "sClf"},
    {"机械费", "sJx"},
    {"管理费", "sGl"},
    {"利润", "sLr"},
    {"其中安全防护文明施工措施费", "sAc"},
};

// The key numbers follow the division: the 2015 standard splits fire protection into 8 and 9.
constexpr ListRow kDivisions[] = {
    {"电气", "A1_"},
    {"给排水", "A2_"},
    {"消防水", "A8_", V::kInstall2015},
    {"消防电", "A9_", V::kInstall2015},
    {"消防", "A3_", V::kNotInstall2015},
    {"楼宇智能", "A4_"},
    {"通风空调", "A5_"},
    {"燃气", "A6_"},
    {"其他", "A7_"},
};

// Used by the quantity list alone; the cost and division lists take their shapes from
// CostLineShape and DivisionShape.
constexpr ListAttribute kQuantityShape[] = {{"工程量", "1"}, {"平米用量", "2"}};

// Zy16_ stands twice because one key carries a different name under each standard; the opposite
// variants keep the two rows apart. The last pair differs in the key as well: Zy26_ for 2015,
// Zy25_ otherwise.
constexpr ListRow kMainQuantities[] = {
    {"电线", "Zy1_"},       {"电缆", "Zy2_"},       {"电视线", "Zy3_"},     {"电话线", "Zy4_"},
    {"网络线", "Zy5_"},     {"信号线", "Zy6_"},     {"电线管", "Zy7_"},     {"灯具", "Zy8_"},
    {"开关", "Zy9_"},       {"插座", "Zy10_"},      {"电视插座", "Zy11_"},  {"电话插座", "Zy12_"},
    {"网络插座", "Zy13_"},  {"探测器", "Zy14_"},    {"喷头", "Zy15_"},
    {"室内消火栓", "Zy16_", V::kInstall2015},
    {"室内消防栓", "Zy16_", V::kNotInstall2015},
    {"消防水管", "Zy17_"},  {"空调水管", "Zy18_"},  {"给水管", "Zy19_"},    {"排水管", "Zy20_"},
    {"燃气管道", "Zy21_"},  {"卫生洁具", "Zy22_"},  {"风管", "Zy23_"},      {"风口", "Zy24_"},
    {"制冷主机", "Zy26_", V::kInstall2015},
    {"风机盘管", "Zy25_", V::kNotInstall2015},
};

// The first two lists sit together under 工程经济指标, while the quantity list hangs directly on the
// group, beside that element.
void WriteInstallCostIndicators(const IndicatorUnit& unit, platform::xml::Node group) {
  platform::xml::Node economic = group.AddChild("工程经济指标");
  WriteIndicatorList(economic.AddChild("单位工程经济指标"), kUnitCostLines, CostLineShape(), unit);
  WriteIndicatorList(economic.AddChild("分部分项和单价措施经济指标"), kDivisions, DivisionShape(), unit);
  // The element name depends on the standard too, not just the rows inside it, so a reader of the
  // output has to look for either name.
  const char* quantities = unit.IsInstall2015() ? "主要工程量指标" : "各项工料指标";
  WriteIndicatorList(group.AddChild(quantities), kMainQuantities, kQuantityShape, unit);
}

}  // namespace

// No unit is passed in, so rows of opposite variants, such as both Zy16_ names, come back
// together. The last field is true for the quantity list and false for the other two.
std::vector<IndicatorList> InstallLists() {
  return {{kUnitCostLines, CostLineShape(), false},
          {kDivisions, DivisionShape(), false},
          {kMainQuantities, kQuantityShape, true}};
}

// The three AddChild calls fix the order of the children: overview, features, costs.
void WriteInstallIndicators(const IndicatorUnit& unit, platform::xml::Node family) {
  WriteOverviewRows(family.AddChild("安装工程概况"), kOverview, unit);
  WriteOverviewRows(family.AddChild("安装工程特征"), kFeatures, unit);
  WriteInstallCostIndicators(unit, family.AddChild("造价经济指标"));
}

}  // namespace indicators
