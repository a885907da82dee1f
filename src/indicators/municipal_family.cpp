/*
 * Defines two road layouts, one for the 2007 rules and one for 2014, and writes or lists either
 * through the shared layout functions. Each layout bundles an overview, features, divisions,
 * quantities and resources with the names of their elements. The writers and the list functions
 * differ just in which layout they pass on, so the tables hold all that is specific to the family.
 * The key numbers mean different items in the two layouts, so rows must not be copied from one to
 * the other without checking the key.
 */
#include "indicators/municipal_family.h"

#include "indicators/family_frame.h"
#include "indicators/overview_rows.h"

namespace indicators {

namespace {

using S = Source;
using R = ValueRule;

// The 2007 overview reads 编制人, 编制人证号, 审核人, 审核人证号 and 定额规则 under the archive keys
// themselves; 总造价 comes from 工程造价.
constexpr OverviewRow kOverview2007[] = {
    {"工程编号", S::kOverview, "工程编号", "工程编号"},
    {"工程名称", S::kOverview, "工程名称", "工程名称"},
    {"建设单位", S::kOverview, "建设单位", "建设单位"},
    {"联系人", S::kOverview, "联系人"},
    {"联系电话", S::kOverview, "联系电话"},
    {"中标单位", S::kOverview, "中标单位"},
    {"代理单位", S::kOverview, "代理单位"},
    {"总造价", S::kOverview, "工程造价", "工程造价", R::kCost},
    {"工期要求", S::kOverview, "工期要求", "工期要求", R::kDuration},
    {"招标范围", S::kOverview, "招标范围", "招标范围"},
    {"编制人员", S::kOverview, "编制人", "编制人"},
    {"编制人员资格证号", S::kOverview, "编制人证号", "编制人证号"},
    {"审核人员", S::kOverview, "审核人", "审核人"},
    {"审核人员资格证号", S::kOverview, "审核人证号", "审核人证号"},
    {"材料价格来源", S::kOverview, "材料价格来源"},
    {"计价定额", S::kOverview, "定额规则", "定额规则"},
    {"计价方式", S::kArchive, "计价方式", "", R::kPricingMethod},
    {"计价类型", S::kArchive, "计价类型", "", R::kPricingKind},
    {"清单规范", S::kOverview, "清单规范", "清单规范"},
    {"编制日期", S::kOverview, "编制日期", "编制日期", R::kDate},
    {"工作内容", S::kOverview, "工作内容"},
    {"其他包括", S::kOverview, "其他包括"},
};

using namespace overview_rows;  // the rows several families share, by name

// Built from the shared rows, unlike the 2007 table. The attribute 编制人员 is read here from the key
// 编制人员, while the 2007 table reads it from 编制人; both accept the placeholder %编制人%.
constexpr OverviewRow kOverview2014[] = {
    kClient, kSite, kScope, kPricingKind, kQuotaStandard, kBillCode, kPreparer, kPreparerPhone, kPreparedBy,
    kPreparerCertificate, kPreparedOn, kProjectName, kDuration, kMaterialSource, kPricingMethod, kTaxMethod,
    kReviewer, kReviewerPhone, kReviewedBy, kReviewerCertificate, kReviewedOn,
};

// The host's keys carry the unit of the length and the widths.
constexpr OverviewRow kLength{"总长", S::kFeatures, "总长(公里)", "", R::kLeadingNumber};
// This row and the other length and width rows stand in both feature tables, so a changed key
// affects 2007 and 2014 alike. The key must match the text in the file including "(m)", while the
// attribute name goes without the unit.
constexpr OverviewRow kWidth{"路幅宽度", S::kFeatures, "路幅宽度(m)", "", R::kLeadingNumber};
constexpr OverviewRow kLaneWidth{"行车道宽度", S::kFeatures, "行车道宽度(m)", "", R::kLeadingNumber};
constexpr OverviewRow kFootwayWidth{"人行道宽度", S::kFeatures, "人行道宽度(m)", "", R::kLeadingNumber};
constexpr OverviewRow kDividerWidth{"分隔带宽度", S::kFeatures, "分隔带宽度(m)", "", R::kLeadingNumber};

// The five shared measures come first, then the rows that belong to 2007.
constexpr OverviewRow kFeatures2007[] = {
    kLength, kWidth, kLaneWidth, kFootwayWidth, kDividerWidth,
    {"道路结构层", S::kFeatures, "道路结构层"},
    {"是否使用商品混凝土", S::kFeatures, "是否使用商品混凝土"},
};

// In place of the single 道路结构层 of 2007 this table has separate rows for surface and base, and it
// adds the drainage pipes.
constexpr OverviewRow kFeatures2014[] = {
    kLength, kWidth, kLaneWidth, kFootwayWidth, kDividerWidth,
    {"道路面层", S::kFeatures, "道路面层"},
    {"道路基层", S::kFeatures, "道路基层"},
    {"排水管道", S::kFeatures, "排水管道"},
};

// The numbers hold for this layout alone: A5_ is 路灯 here but 桥涵 in the 2014 table, and A7_ is
// 大型机械进退场及安拆费 here but 脚手架 there.
constexpr ListRow kDivisions2007[] = {
    {"土石方工程", "A1_"}, {"道路工程", "A2_"},   {"管网工程", "A3_"},
    {"交通设施", "A4_"},   {"路灯", "A5_"},       {"施工护栏", "A6_"},
    {"大型机械进退场及安拆费", "A7_"},            {"施工排水降水", "A8_"},
    {"筑岛便道便桥", "A9_"},                      {"其他工程", "A10_"},
};

// The single 2007 row 筑岛便道便桥 (A9_) is split here into A11_ and A12_, and A9_ now holds
// 大型机械进退场及安拆费.
constexpr ListRow kDivisions2014[] = {
    {"土石方工程", "A1_"},  {"道路工程", "A2_"}, {"管网工程", "A3_"}, {"交通设施", "A4_"},
    {"桥涵", "A5_"},        {"其他工程", "A6_"}, {"脚手架", "A7_"},   {"施工护栏", "A8_"},
    {"大型机械进退场及安拆费", "A9_"},           {"施工排水降水", "A10_"},
    {"筑岛围堰", "A11_"},   {"便道便桥", "A12_"},
};

// Both layouts use this shape for quantities and the next one for resources; the two differ in the
// name of the first attribute.
constexpr ListAttribute kQuantityShape[] = {{"总工程量", "1"}, {"公里指标", "2"}};
constexpr ListAttribute kResourceShape[] = {{"总工料量", "1"}, {"公里指标", "2"}};

// Takes Zy1_ to Zy8_; the 2007 resources go on from Zy9_ to Zy21_, so the two lists share no key.
constexpr ListRow kQuantities2007[] = {
    {"土石方挖方", "Zy1_"}, {"土石方填方", "Zy2_"},     {"道路面层", "Zy3_"},
    {"人行道", "Zy4_"},     {"桥梁面积", "Zy5_"},       {"隧道长度", "Zy6_"},
    {"排水主管道铺设", "Zy7_"},                         {"给水燃气管道铺设", "Zy8_"},
};

constexpr ListRow kResources2007[] = {
    {"人工", "Zy9_"},      {"普通钢筋", "Zy10_"}, {"预应力钢筋", "Zy11_"}, {"水泥混凝土", "Zy12_"},
    {"沥青混凝土", "Zy13_"}, {"普通沥青", "Zy14_"}, {"改性沥青", "Zy15_"}, {"水泥", "Zy16_"},
    {"砾石", "Zy17_"},     {"碎石", "Zy18_"},     {"砂", "Zy19_"},         {"片石", "Zy20_"},
    {"排水管", "Zy21_"},
};

// The 2014 lists reuse some numbers for other items and keep the host's order, not the numbers'.
constexpr ListRow kQuantities2014[] = {
    {"土石方挖方", "Zy1_"}, {"土石方填方", "Zy2_"}, {"水泥砼面层", "Zy3_"},
    {"沥青砼面层", "Zy4_"}, {"水泥稳定层", "Zy5_"}, {"碎石级配层", "Zy6_"},
    {"人行道", "Zy7_"},     {"排水主管道铺设", "Zy8_"}, {"给水燃气主管道铺设", "Zy22_"},
};

// Three numbers changed their item since the 2007 table: Zy11_ was 预应力钢筋, Zy16_ was 水泥 and Zy21_
// was 排水管. Together with the 2014 quantities the list uses Zy1_ to Zy23_ once each, so a new row
// needs a number outside that range.
constexpr ListRow kResources2014[] = {
    {"人工", "Zy9_"},       {"普通钢筋", "Zy10_"}, {"水泥混凝土", "Zy12_"}, {"沥青混凝土", "Zy13_"},
    {"普通沥青", "Zy14_"},  {"改性沥青", "Zy15_"}, {"碎石", "Zy18_"},       {"砾石", "Zy17_"},
    {"砂砾石", "Zy23_"},    {"砂", "Zy19_"},       {"片石", "Zy20_"},       {"人行道砖", "Zy11_"},
    {"排水管", "Zy16_"},    {"给水燃气管", "Zy21_"},
};

// The arguments go by position: each element name is followed by its table, and the quantity and
// resource tables are followed by their shapes. The divisions come without a name.
constexpr FamilyLayout kMunicipal2007{"市政工程概况", kOverview2007,     "市政工程特征", kFeatures2007,
                                      kDivisions2007, "每公里主要工程量指标", kQuantities2007, kQuantityShape,
                                      "每公里主要工料指标", kResources2007, kResourceShape};
// The overview and feature elements carry the suffix _2014, but the two per-kilometre lists keep
// the same element names as in 2007.
constexpr FamilyLayout kMunicipal2014{"市政工程概况_2014", kOverview2014,  "市政工程特征_2014", kFeatures2014,
                                      kDivisions2014, "每公里主要工程量指标", kQuantities2014, kQuantityShape,
                                      "每公里主要工料指标", kResources2014, kResourceShape};

}  // namespace

// The caller picks the layout by calling this function or the 2014 one; neither looks at the unit
// to check that the choice fits.
void WriteMunicipalIndicators(const IndicatorUnit& unit, platform::xml::Node family) {
  WriteLayoutFamily(kMunicipal2007, unit, family);
}

void WriteMunicipal2014Indicators(const IndicatorUnit& unit, platform::xml::Node family) {
  WriteLayoutFamily(kMunicipal2014, unit, family);
}

// Lists the same layout that WriteMunicipalIndicators writes, so the two cannot drift apart.
std::vector<IndicatorList> MunicipalLists() { return LayoutLists(kMunicipal2007); }
std::vector<IndicatorList> Municipal2014Lists() { return LayoutLists(kMunicipal2014); }

}  // namespace indicators
