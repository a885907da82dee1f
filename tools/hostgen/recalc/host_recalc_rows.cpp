#include "hostgen/recalc/host_recalc_rows.h"

#include "hostgen/common/catalog.h"
#include "hostgen/samples/sample_builder.h"

namespace hostgen {

double RateAmount(double base, double rate) { return Round2(base * rate / 100.0); }

double FigureValue(const FeeFigures& f, Figure figure) {
  switch (figure) {
    case Figure::kZero:
      return 0;
    case Figure::kBoq:
      return f.boq;
    case Figure::kUnitPriceMeasures:
      return f.unit_price_measures;
    case Figure::kLumpSums:
      return f.lump_sums;
    case Figure::kSafety:
      return f.safety;
    case Figure::kMeasures:
      return Round2(f.unit_price_measures + f.lump_sums);
    case Figure::kBoqAndUnitPriceMeasures:
      return Round2(f.boq + f.unit_price_measures);
    case Figure::kOtherItems:
      return f.other_items;
    case Figure::kProvisionalSums:
      return f.provisional_sums;
    case Figure::kSpecialtyWorks:
      return f.specialty_works;
    case Figure::kDayWork:
      return f.day_work;
    case Figure::kAttendance:
      return f.attendance;
    case Figure::kProvisionalMaterials:
      return f.provisional_materials;
    case Figure::kPreTax:
      return f.pre_tax;
    case Figure::kSubtotal:
      return f.subtotal;
    case Figure::kSocialInsurance:
      return f.social_insurance;
    case Figure::kStatutory:
      return f.statutory;
    case Figure::kTaxBase:
      return f.tax_base;
    case Figure::kTax:
      return f.tax;
    case Figure::kStatutoryAndTax:
      return Round2(f.statutory + f.tax);
    case Figure::kTotal:
      return f.total;
  }
  return 0;
}

const std::vector<LumpSumLine>& LumpSumLines() {
  static const std::vector<LumpSumLine> lines = {
      // The measure the fee summary exports from its 措施 group and the export checks test for a rate.
      {"1", "安全文明施工费", "分部分项工程费", kSafetyRate, 5},
      {"2", "检验试验配合费", "分部分项工程费", 0.11, 6},
      {"3", "雨季施工增加费", "分部分项工程费", 0.53, 6},
      {"4", "工程定位复测费", "分部分项工程费", 0.05, 6},
      {"5", "脚手架搭拆费", "分部分项工程费", 1.2, 6},
      {"6", "暗室施工增加费", "人工费", 0.2, 6},
  };
  return lines;
}

void ComputeFeeFigures(FeeFigures& f) {
  f.other_items = Round2(f.provisional_sums + f.specialty_works + f.day_work + f.attendance);
  f.subtotal = Round2(f.boq + f.unit_price_measures + f.lump_sums + f.other_items + f.pre_tax);
  double social_insurance = 0;
  for (const auto& part : kSocialInsuranceParts) social_insurance += RateAmount(f.subtotal, part.rate);
  f.social_insurance = Round2(social_insurance);
  f.statutory = Round2(f.social_insurance + RateAmount(f.subtotal, kHousingFund.rate) +
                       RateAmount(f.subtotal, kSewageFee.rate));
  f.tax_base = Round2(f.subtotal + f.statutory);
  f.tax = RateAmount(f.tax_base, TaxRate(f.simple_tax, f.demolition));
  f.total = Round2(f.tax_base + f.tax);
}

double TaxRate(bool simple_tax, bool demolition) {
  return demolition ? kDemolitionTaxRate : simple_tax ? kSimpleTaxRate : kGeneralTaxRate;
}

bool IsSafetyMeasure(std::string_view name) { return name.find("安全文明施工费") != std::string_view::npos; }

const std::vector<FeeLine>& FeeSummaryLines() {
  constexpr auto kBoth = TaxScope::kBoth;
  constexpr const char* kSubtotalBasis = "分部分项工程费+措施项目费+其他项目费+税前项目费";
  constexpr const char* kTaxBasis = "分部分项工程费+措施项目费+其他项目费+税前项目费+规费";
  static const std::vector<FeeLine> lines = {
      {"1", "分部分项工程费", "打印", "分部分项工程费", Figure::kBoq, 0, true, kBoth},
      {"2", "措施项目费", "打印", "措施项目费", Figure::kMeasures, 0, true, kBoth},
      {"2.1", "单价措施项目费", "打印", "单价措施项目费", Figure::kUnitPriceMeasures, 0, true, kBoth},
      {"2.2", "总价措施项目费", "打印", "总价措施项目费", Figure::kLumpSums, 0, true, kBoth},
      // Category 1 of the re-check: 分部分项 and the unit-price measures together.
      {"", "分部分项及单价措施项目费", "打印", "分部分项工程费+单价措施项目费", Figure::kBoqAndUnitPriceMeasures, 0,
       true, kBoth},
      // Group 措施 named 安全文明施工费: the one 措施 row the fee summary exports; the amount its
      // measures hold, in a fee table a rate line whose system formula carries "%", so the base is read
      // from it.
      {"2.2.1", "安全文明施工费", "措施", "分部分项工程费", Figure::kBoq, kSafetyRate, true, kBoth, Figure::kSafety},
      // Group 措施 under another name: not exported.
      {"2.2.2", "检验试验配合费", "措施", "分部分项工程费", Figure::kBoq, 0.11, true, kBoth},
      // Group 安防, though its name holds 安全文明施工费: not exported.
      {"", "安全文明施工费(安防)", "安防", "分部分项工程费", Figure::kBoq, kSafetyRate, true, kBoth},
      // Group 系数: not exported.
      {"", "人工费调整系数", "系数", "人工费", Figure::kZero, 0, true, kBoth},
      // Group 其他: not exported; the bid's day-work and stoppage amounts are looked up here by name.
      {"", "计日工", "其他", "计日工", Figure::kDayWork, 0, true, kBoth},
      {"", "机械台班停滞费", "其他", "机械台班停滞费", Figure::kZero, 0, true, kBoth},
      {"3", "其他项目费", "打印", "其他项目费", Figure::kOtherItems, 0, true, kBoth},
      // A bid answers the tender line 其中：暂估价 with the row whose name holds ":暂估价".
      {"3.1", "其中:暂估价", "打印", "暂估价", Figure::kProvisionalMaterials, 0, true, kBoth},
      {"4", "税前项目费", "打印", "税前项目费", Figure::kPreTax, 0, true, kBoth},
      // 规费、税金: left out of a general-tax export, exported under the simple tax method.
      {"5", "规费、税金", "打印", "规费+税金", Figure::kStatutoryAndTax, 0, true, kBoth},
      {"5.1", "规费", "打印", "规费", Figure::kStatutory, 0, true, kBoth},
      // The catalog's statutory fees, named as the sample files name them (a bid answers each by
      // name). 社会保险费 is the sum of its three parts, at the sum of their rates; it and the later
      // lines of the same 计算基础 are all without "%" in their formula: in a fee table the base is
      // derived from amount and rate, and the later lines carry the social-insurance line's base.
      // Group 规费 with "费率:" in 清单计算式: the rate check tests them.
      {"5.1.1", kSocialInsurance.name, "规费", kSubtotalBasis, Figure::kSubtotal, kSocialInsurance.rate,
       false, kBoth, Figure::kSocialInsurance},
      {"5.1.1.1", kSocialInsuranceParts[0].name, "规费", kSubtotalBasis, Figure::kSubtotal,
       kSocialInsuranceParts[0].rate, false, kBoth},
      {"5.1.1.2", kSocialInsuranceParts[1].name, "规费", kSubtotalBasis, Figure::kSubtotal,
       kSocialInsuranceParts[1].rate, false, kBoth},
      {"5.1.1.3", kSocialInsuranceParts[2].name, "规费", kSubtotalBasis, Figure::kSubtotal,
       kSocialInsuranceParts[2].rate, false, kBoth},
      {"5.1.2", kHousingFund.name, "规费", kSubtotalBasis, Figure::kSubtotal, kHousingFund.rate, false,
       kBoth},
      {"5.1.3", kSewageFee.name, "规费", kSubtotalBasis, Figure::kSubtotal, kSewageFee.rate, false, kBoth},
      {"5.2", "增值税", "打印", "分部分项工程费+措施项目费+其他项目费+税前项目费+规费", Figure::kTaxBase,
       kGeneralTaxRate, true, TaxScope::kGeneralOnly},
      // A row named 税金: the export reads the unit's tax method as 简易计税法 from it.
      {"5.2", "税金", "打印", "分部分项工程费+措施项目费+其他项目费+税前项目费+规费", Figure::kTaxBase,
       kSimpleTaxRate, true, TaxScope::kSimpleOnly},
      // A demolition unit's 税金 and its parts: the tax-rate check finds the sum of the parts equal
      // to it. The parts are of group 其他, so the fee summary leaves them out (税金 holds them).
      {"5.2", "税金", "打印", kTaxBasis, Figure::kTaxBase, kDemolitionTaxRate, true, TaxScope::kDemolitionOnly},
      {"", "营业税", "其他", kTaxBasis, Figure::kTaxBase, kBusinessTaxRate, true, TaxScope::kDemolitionOnly},
      {"", "城市维护建设税", "其他", kTaxBasis, Figure::kTaxBase, kCityTaxRate, true, TaxScope::kDemolitionOnly},
      {"", "教育附加费", "其他", kTaxBasis, Figure::kTaxBase, kEducationSurchargeRate, true, TaxScope::kDemolitionOnly},
      {"", "地方教育附加费", "其他", kTaxBasis, Figure::kTaxBase, kLocalEducationSurchargeRate, true,
       TaxScope::kDemolitionOnly},
      // Last row: a fee table counts as a fee standard when its last row's amount is not 0.
      {"6", "工程总造价", "打印", "工程总造价", Figure::kTotal, 0, true, kBoth},
  };
  return lines;
}

bool CarriesLine(const FeeLine& line, const FeeFigures& figures) {
  switch (line.tax_scope) {
    case TaxScope::kBoth: return true;
    case TaxScope::kDemolitionOnly: return figures.demolition;
    case TaxScope::kSimpleOnly: return figures.simple_tax && !figures.demolition;
    case TaxScope::kGeneralOnly: return !figures.simple_tax && !figures.demolition;
  }
  return false;
}

const std::vector<OtherItemLine>& OtherItemLines() {
  static const std::vector<OtherItemLine> lines = {
      // The three groups under which the other-items writer nests its detail lists.
      {"暂列金额", "其他", "项", Figure::kProvisionalSums},
      {"专业工程暂估价", "其他", "项", Figure::kSpecialtyWorks},
      {"计日工", "其他", "项", Figure::kDayWork},
      {"总承包服务费", "其他", "项", Figure::kAttendance},
      // Stored as exactly 暂估价: left out of the whole-unit part of a new-standard export.
      {"暂估价", "其他", "项", Figure::kProvisionalMaterials},
      // A bid's 材料暂估价 line takes its amount from here.
      {"材料暂估价", "其他", "项", Figure::kProvisionalMaterials},
      // Never exported from the host's rows; a bid's tender line looks its amount up by name.
      {"机械台班停滞费", "其他", "项", Figure::kZero},
      {"停工窝工人工补贴", "其他", "项", Figure::kZero},
      // The total: neither of group 其他 nor a 项 row, so not exported.
      {"其他项目费", "打印", "合计", Figure::kOtherItems},
  };
  return lines;
}

const std::vector<FeeCategory>& FeeCategories() {
  static const std::vector<FeeCategory> categories = {
      // Lines outside both sets take the statutory fees' 8 to 19 (what the import lists as 规费) or a
      // number above 21.
      {"分部分项及单价措施项目费", 1},  // compared with the items plus the unit-price measure items
      {"分部分项工程费", 2},
      {"总价措施项目费", 3},
      {"措施项目费", 24},
      {"其他项目费", 5},
      {"税前项目费", 6},
      {"规费、税金", 7},  // counted when the unit's 清单规范 is not 2016一般
      {"规费", 8},        // counted under 2016一般
      {"单价措施项目费", 4},
      {"安全文明施工费", 22},
      {kSocialInsurance.name, kSocialInsurance.category},
      {kSocialInsuranceParts[0].name, kSocialInsuranceParts[0].category},
      {kSocialInsuranceParts[1].name, kSocialInsuranceParts[1].category},
      {kSocialInsuranceParts[2].name, kSocialInsuranceParts[2].category},
      {kHousingFund.name, kHousingFund.category},
      {kSewageFee.name, kSewageFee.category},
      {"其中:暂估价", 23},
      {"增值税", 15},  // counted under 2016一般
      {"税金", 15},
      {"工程总造价", 21},  // the total each division is compared with
  };
  return categories;
}

const std::vector<PlantedResource>& PlantedResources() {
  static const std::vector<PlantedResource> resources = {
      // A machine-shift part under a material Mark: its kind is machinery (工料类型 3) by its name.
      {"990101015-1", "履带式推土机 75kW 折旧费", "元", "材料"},
      // A mix whose header is the last row of 预算_配比机械分析: a header with no components.
      {"800101003", "M7.5水泥砂浆", "m3", "配比"},
  };
  return resources;
}

const std::vector<ResourceValues>& ResourceValueLines() {
  static const std::vector<ResourceValues> values = {
      // Main materials of the contractor's list: "≤5%" is written 5, and 控制价 0 falls back to 预算单价.
      {"040101001", "≤5%", true},
      // A lone "%" is written 0.
      {"040501003", "%", false},
  };
  return values;
}

}  // namespace hostgen
