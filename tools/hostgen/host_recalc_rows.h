// The rows the host stand-in plants in the summary tables it computes. Each table of rows lists the
// host's lines in order; every line says where its amount comes from and which rule of the exports or
// checks it is there for. Later needs add rows here.
#pragma once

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
  // Derived by ComputeFeeFigures.
  double lump_sums = 0;      // every 措施 row of the lump-sum table
  double other_items = 0;    // 暂列金额 + 专业工程暂估价 + 计日工 + 总承包服务费
  double subtotal = 0;       // base of the statutory fees
  double statutory = 0;      // 规费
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
  kStatutory,
  kTaxBase,
  kTax,
  kStatutoryAndTax,
  kTotal,
};

double FigureValue(const FeeFigures& figures, Figure figure);

// Which units carry a line.
enum class TaxScope { kBoth, kGeneralOnly, kSimpleOnly };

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
};
const std::vector<FeeLine>& FeeSummaryLines();

// A lump-sum measure (费用_总价措施表 for the unit, 费用_总价措施表专业 per fee table).
struct LumpSumLine {
  std::string_view code;   // 编号
  std::string_view name;   // 项目输出
  std::string_view group;  // 清单
  std::string_view basis;  // 计算基础
  double rate;             // percent of 分部分项
  std::string_view rate_text;  // 费率 as the host shows it; the formula keeps the rate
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

// Rates shared by the lines and the figures.
inline constexpr double kSocialInsuranceRate = 2.95;
inline constexpr double kHousingFundRate = 1.85;
inline constexpr double kSewageRate = 0.06;
inline constexpr double kGeneralTaxRate = 9.0;
inline constexpr double kSimpleTaxRate = 3.0;

// Fills the derived figures from the inputs.
void ComputeFeeFigures(FeeFigures& figures);

// A rate line's amount: base times rate percent, rounded to cents.
double RateAmount(double base, double rate);

}  // namespace hostgen
