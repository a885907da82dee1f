// The rows the host stand-in plants in the summary tables it computes. Each table of rows lists the
// host's lines in order; every line says where its amount comes from and which rule of the exports or
// checks it is there for. Later needs add rows here.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace hostgen {

// The figures of one scope (the unit as a whole, or one specialty fee table) that the lines are made
// from. The inputs are sums of what the import stored; the rest follow from them by the rates below.
struct FeeFigures {
  // Inputs.
  double boq = 0;                 // 分部分项: bill items before the pre-tax part
  double unit_price_measures = 0; // items after the class row 单价措施项目
  double pre_tax = 0;             // items of the pre-tax bill
  double provisional_sums = 0;    // 暂列金额: details of 其他_暂列表
  double specialty_works = 0;     // 专业工程暂估价: details of 其他_专业表
  double day_work = 0;            // 计日工: items of 其他_计日工
  double attendance = 0;          // 总承包服务费: group rows of 其他_承包表
  double provisional_materials = 0;  // 暂估价: resources supplied as 暂估
  bool simple_tax = false;        // 简易计税法: the tax line is 税金 at 3%, else 增值税 at 9%
  // A demolition unit (quota rule holding 拆除): the tax line is 税金 at 3.41%, the sum of business tax
  // and its surcharges, whatever the tax method.
  bool demolition = false;
  double lump_sums = 0;           // the lump-sum measures priced in the scope (the unit: all of them)
  // 安全文明施工费: what the scope's lump-sum measure of that name holds; the unit's is the sum of its fee
  // tables' (one safety fee per unit, the same wherever it is written).
  double safety = 0;
  // Derived by ComputeFeeFigures.
  double other_items = 0;    // 暂列金额 + 专业工程暂估价 + 计日工 + 总承包服务费
  double subtotal = 0;       // base of the statutory fees
  double social_insurance = 0;  // 社会保险费: the sum of its parts
  double statutory = 0;         // 规费: 社会保险费, 住房公积金 and 工程排污费
  double tax_base = 0;
  double tax = 0;
  double total = 0;
};

// What a line's amount is: a figure, or its base times its rate.
enum class Figure {
  kZero,
  kBoq,
  kUnitPriceMeasures,
  kLumpSums,
  kSafety,
  kMeasures,  // unit-price and lump-sum measures
  kBoqAndUnitPriceMeasures,
  kOtherItems,
  kProvisionalSums,
  kSpecialtyWorks,
  kDayWork,
  kAttendance,
  kProvisionalMaterials,
  kPreTax,
  kSubtotal,
  kSocialInsurance,
  kStatutory,
  kTaxBase,
  kTax,
  kStatutoryAndTax,
  kTotal,
};

double FigureValue(const FeeFigures& figures, Figure figure);

// Which units carry a line.
enum class TaxScope { kBoth, kGeneralOnly, kSimpleOnly, kDemolitionOnly };

// A line of the fee summary (费用_专业汇总表 for the unit, each specialty fee table 专业_...).
struct FeeLine {
  std::string_view code;   // 顺号
  std::string_view name;   // 项目输出
  std::string_view group;  // 清单
  std::string_view basis;  // 计算基础
  Figure figure;           // the amount, or the base of a rate line
  double rate;             // percent; 0: the line is the figure itself
  // Rate lines: true writes 系统计算式 as "base*rate%"; false writes the amount alone (no "%"), so a
  // reader derives the base from amount and rate.
  bool formula_with_rate;
  TaxScope tax_scope;
  // A rate line whose amount is a figure of its own rather than its base times its rate (the safety fee
  // its measures hold); its formula shows the rate only where base times rate gives that amount.
  std::optional<Figure> amount = std::nullopt;
};
const std::vector<FeeLine>& FeeSummaryLines();

// A measure of the installation's fixed lump-sum list: what the host prices for a unit that imported
// no measures of its own, and the measures the sample files list under each fee standard.
struct LumpSumLine {
  std::string_view code;   // 编号 / 序号
  std::string_view name;   // 项目输出 / 名称, as the exports write it
  std::string_view basis;  // 计算基础, the host's name of the base
  double rate;             // percent of 分部分项
  int category;            // 费用类别 of the exchange standard
};
const std::vector<LumpSumLine>& LumpSumLines();

// A row of the other-items tables (费用_其他项目表, 费用_其他项目表专业 of the default fee table).
struct OtherItemLine {
  std::string_view name;   // 项目输出
  std::string_view group;  // 清单
  std::string_view mark;   // Mark
  Figure figure;
};
const std::vector<OtherItemLine>& OtherItemLines();

// A resource the host lists in 工料机 beyond the imported ones (appended after them, quantity 0).
struct PlantedResource {
  std::string_view code, name, unit, mark;
};
const std::vector<PlantedResource>& PlantedResources();

// The host's contractor-list values of an imported resource: 风险系数 as text, and 控制价 0 where the
// price falls back to 预算单价. Resources not listed get 风险系数 5 and 控制价 = 预算单价.
struct ResourceValues {
  std::string_view code;
  std::string_view risk;
  bool control_price_zero;
};
const std::vector<ResourceValues>& ResourceValueLines();

// The fee category ([费用对照及使用要求表] of the mapping file) of each line the fee summary exports.
// The re-check of a written file adds up, in every division, the lines of categories 1, 3, 5, 6, 8, 15
// and 20 (清单规范 "2016一般") or 1, 3, 5, 6, 7 and 20 (otherwise) and compares them with the line of
// category 21; category 1 is also compared with the bill items plus the unit-price measure items.
struct FeeCategory {
  std::string_view name;
  int category;
};
const std::vector<FeeCategory>& FeeCategories();

// Rates shared by the lines and the figures; the statutory fees' are the catalog's (kSocialInsurance,
// kSocialInsuranceParts, kHousingFund, kSewageFee).
inline constexpr double kGeneralTaxRate = 9.0;
inline constexpr double kSimpleTaxRate = 3.0;
// A demolition unit's 税金: 营业税 3 + 城市维护建设税 0.21 + 教育附加费 0.12 + 地方教育附加费 0.08.
inline constexpr double kBusinessTaxRate = 3.0;
inline constexpr double kCityTaxRate = 0.21;
inline constexpr double kEducationSurchargeRate = 0.12;
inline constexpr double kLocalEducationSurchargeRate = 0.08;
inline constexpr double kDemolitionTaxRate = 3.41;

// Whether a unit of the figures carries the line.
bool CarriesLine(const FeeLine& line, const FeeFigures& figures);

// Fills the derived figures from the inputs.
void ComputeFeeFigures(FeeFigures& figures);

// The tax line's rate of a unit: 税金 of demolition work, 税金 of the simple or 增值税 of the general
// tax method.
double TaxRate(bool simple_tax, bool demolition);

// Whether a lump-sum measure of the name is the safety fee 安全文明施工费.
bool IsSafetyMeasure(std::string_view name);

// A rate line's amount: base times rate percent, rounded to cents.
double RateAmount(double base, double rate);

}  // namespace hostgen
