#include "indicators/landscape_family.h"

#include "indicators/family_frame.h"
#include "indicators/overview_rows.h"

namespace indicators {

namespace {

using S = Source;
using R = ValueRule;

using namespace overview_rows;  // the rows several families share, by name

// The rows of the landscaping overview, in an order of its own.
constexpr OverviewRow kOverview[] = {
    kClient, kScope, kDuration, kPricingKind, kQuotaStandard, kBillCode, kPreparer, kPreparerPhone, kPreparedBy,
    kPreparerCertificate, kPreparedOn, kProjectName, kSite, kMaterialSource, kPricingMethod, kTaxMethod,
    kReviewer, kReviewerPhone, kReviewedBy, kReviewerCertificate, kReviewedOn,
};

// The host's key of the pavilion area begins with 享 (not the 亭 of the attribute).
constexpr OverviewRow kFeatures[] = {
    {"种植面积", S::kFeatures, "种植面积", "", R::kLeadingNumber},
    {"主要乔木品种", S::kFeatures, "主要乔木品种"},
    {"主要灌木品种", S::kFeatures, "主要灌木品种"},
    {"草皮品种", S::kFeatures, "草皮品种"},
    {"园路铺装面积", S::kFeatures, "园路铺装面积(m2)", "", R::kLeadingNumber},
    {"铺装材料品种", S::kFeatures, "铺装材料品种"},
    {"行车道面积", S::kFeatures, "行车道面积(m2)", "", R::kLeadingNumber},
    {"行车道类型", S::kFeatures, "行车道类型"},
    {"亭廊建筑面积", S::kFeatures, "享、廊建筑面积(m2)", "", R::kLeadingNumber},
    {"结构类型", S::kFeatures, "结构类型"},
    {"装饰类型", S::kFeatures, "装饰类型"},
};

constexpr ListRow kDivisions[] = {
    {"绿化种植", "A1_"}, {"土石方工程", "A2_"}, {"亭廊工程", "A3_"}, {"园路园桥", "A4_"}, {"其他", "A5_"},
};

constexpr ListAttribute kQuantityShape[] = {{"工程量", "1"}, {"平方米指标", "2"}};
constexpr ListAttribute kResourceShape[] = {{"总工料量", "1"}, {"平方指标", "2"}};

constexpr ListRow kQuantities[] = {
    {"乔木", "Zy1_"}, {"孤植灌木", "Zy2_"}, {"片植灌木", "Zy3_"}, {"草坪", "Zy4_"},
    {"园路", "Zy5_"}, {"园桥", "Zy6_"},     {"挖填土石方量", "Zy7_"},
};

// The resources continue the numbers of the quantities: 8 to 13.
constexpr ListRow kResources[] = {
    {"人工费", "Zy8_"},           {"园林景观项目商品砼", "Zy9_"},  {"园林景观项目木材", "Zy10_"},
    {"园林景观项目砌块", "Zy11_"}, {"园林景观项目地面砖", "Zy12_"}, {"园林景观项目石材", "Zy13_"},
};

constexpr FamilyLayout kLandscape{"园林工程概况", kOverview,  "园林工程特征", kFeatures,     kDivisions,
                                  "每平方主要工程量指标", kQuantities, kQuantityShape, "每平方主要工料指标",
                                  kResources,   kResourceShape};

}  // namespace

void WriteLandscapeIndicators(const IndicatorUnit& unit, platform::xml::Node family) {
  WriteLayoutFamily(kLandscape, unit, family);
}

std::vector<IndicatorList> LandscapeLists() { return LayoutLists(kLandscape); }
std::vector<OverviewRow> LandscapeSheetRows() { return JoinSheetRows(kLandscape.overview, kLandscape.features); }

}  // namespace indicators
