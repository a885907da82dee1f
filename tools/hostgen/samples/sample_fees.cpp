// 取费标准 and 费用汇总 of a sample unit.
#include <string>
#include <vector>

#include "common/exchange_format.h"
#include "hostgen/samples/sample_builder.h"

namespace hostgen {

void WriteFeeStandardsSection(SampleBuilder& b, const UnitContext& unit) {
  namespace format = exchange_format::fee_standard;
  b.Open(exchange_format::section::kFeeStandards);
  for (const auto& standard : FeeStandards()) {
    b.Open(format::kRow);
    b.Attr(format::kId, standard.id);
    b.Attr(format::kName, standard.name);
    b.Attr(format::kQuotaLibraryNo, unit.quota_standard->number);
    b.Attr(format::kIsDefault, standard.is_default ? "true" : "false");
    b.Close();
  }
  b.Close();
}

namespace {

// The rate every sample unit's tax is computed at (UnitContext::vat), whatever its tax method.
constexpr double kSampleTaxRate = 9.0;

// A fee line; children nest by the dots of 序号.
struct FeeLine {
  std::string number;  // 序号
  int category;        // 费用类别
  std::string code;    // 费用代码
  std::string name;    // 费用名称
  std::string base;    // 计算基础; empty: the attribute is left out
  double base_amount;  // 计算基数
  double rate;         // 费率
  double amount;       // 金额
  std::string remark;  // 备注: the host fee table's own formula
  std::vector<FeeLine> children;
};

void WriteFeeLine(SampleBuilder& b, const FeeLine& line) {
  namespace format = exchange_format::fee_summary;
  b.Open(format::kLine);
  b.Attr(format::kSeq, line.number);
  b.Attr(format::kCategory, std::to_string(line.category));
  b.Attr(format::kCode, line.code);
  b.Attr(format::kName, line.name);
  if (!line.base.empty()) b.Attr(format::kBasis, line.base);
  b.Attr(format::kBase, line.base_amount, 2);
  b.Attr(format::kRate, line.rate, 2);
  b.Attr(format::kAmount, line.amount, 2);
  b.Attr(format::kRemark, line.remark);
  for (const auto& child : line.children) WriteFeeLine(b, child);
  b.Close();
}

// The unit as a whole. The top-level lines carry the categories that the re-check of a written file
// adds up (1, 3, 5, 6, 8, 15 under 清单规范 "2016一般"; 1, 3, 5, 6, 7 otherwise) to the total of
// category 21, and category 1 is 分部分项 without the pre-tax part plus the unit-price measures; the
// nested lines and the other top-level lines carry categories outside both sets (the statutory fees
// within 8 to 19, which the import lists as 规费).
std::vector<FeeLine> UnitFeeLines(const UnitContext& u, const char* tax_name) {
  const double subtotal = u.boq_total + u.measure_items_total + u.lump_sum_total + u.other_items_total;
  const double part = subtotal;
  // A statutory fee of the catalog: its rate of the subtotal, named in 备注 as well.
  auto fee = [&](std::string number, const CatalogStatutoryFee& statutory) {
    const std::string name(statutory.name);
    return FeeLine{std::move(number), statutory.category, std::string(statutory.code), name, "", part,
                   statutory.rate, StatutoryFee(part, statutory.rate), name, {}};
  };
  const double boq = u.boq_total - u.pre_tax_total;
  // The group 规费、税金 holds the statutory fees, three levels deep (社会保险费 holds three of them), as
  // the import keeps their rates; 规费 and 增值税 stand beside it as the lines the 2016一般 set counts.
  FeeLine insurance{"7.1", kSocialInsurance.category, std::string(kSocialInsurance.code),
                    std::string(kSocialInsurance.name), "E1+E2+E3", 0, 0, 0, "F5.1", {}};
  for (const auto& statutory : kSocialInsuranceParts)
    insurance.children.push_back(fee("7.1." + std::to_string(insurance.children.size() + 1), statutory));
  for (const auto& child : insurance.children) insurance.amount += child.amount;
  insurance.amount = Round2(insurance.amount);
  FeeLine taxes{"7", 7, "EF", "规费、税金", "E+F", 0, 0, Round2(u.statutory_fees + u.vat), "F5+F6", {}};
  taxes.children = {insurance, fee("7.2", kHousingFund), fee("7.3", kSewageFee)};
  FeeLine lump_sums{"3", 3, "B2", "总价措施项目费", "ZJCSHJ", 0, 0, u.lump_sum_total, "F2.2", {}};
  lump_sums.children = {
      {"3.1", 22, "B21", "安全文明施工费", "FBFXHJ", u.boq_total, kSafetyRate, u.safety_fee, "F1*7.36%", {}}};
  return {
      {"1", 2, "A", "分部分项工程费", "FBFXHJ", 0, 0, boq, "F1", {}},
      {"2", 4, "B1", "单价措施项目费", "DJCSHJ", 0, 0, u.measure_items_total, "F2.1", {}},
      lump_sums,
      {"4", 1, "AB1", "分部分项及单价措施项目费", "FBFXHJ+DJCSHJ", 0, 0, Round2(boq + u.measure_items_total), "F1+F2.1",
       {}},
      {"5", 5, "C", "其他项目费", "QTXMHJ", 0, 0, u.other_items_total, "F3", {}},
      {"6", 6, "D", "税前项目费", "SQXMHJ", 0, 0, u.pre_tax_total, "F4", {}},
      taxes,
      {"8", 8, "E", "规费", "E1+E2+E3+E4+E5", 0, 0, u.statutory_fees, "F5", {}},
      {"9", 15, "F", tax_name, "A+B+C+D+E", subtotal + u.statutory_fees, kSampleTaxRate, u.vat, "(F1+F2+F3+F4+F5)*9%",
       {}},
      // The grand total carries no 计算基础, as older writers leave it out.
      {"10", 21, "G", "工程总造价", "", 0, 0, u.total, "F1+F2+F3+F4+F5+F6", {}},
  };
}

// A professional fee standard: flat lines, as the section writers of this system produce them, named
// as the host names its fee-table lines (a bid answers each by name); the lines of either category set
// add up to the total of category 21. Its 总价措施项目费 is the total of its own lump-sum measures (the
// first standard carries them all); the other lines take a share of the unit's. The tax line carries
// the rate of its amount and 备注 (9% under either tax method), as the unit's own tax line does.
std::vector<FeeLine> SpecialtyFeeLines(const UnitContext& u, double share, double lump_sums, const char* tax_name) {
  const double boq = Round2((u.boq_total - u.pre_tax_total) * share), measures = Round2(u.measure_items_total * share);
  const double other = Round2(u.other_items_total * share);
  const double pre_tax = Round2(u.pre_tax_total * share), statutory = Round2(u.statutory_fees * share);
  const double vat = Round2(u.vat * share);
  const double total = Round2(boq + measures + lump_sums + other + pre_tax + statutory + vat);
  return {
      {"1", 2, "A", "分部分项工程费", "FBFXHJ", 0, 0, boq, "F1", {}},
      {"2", 4, "B1", "单价措施项目费", "DJCSHJ", 0, 0, measures, "F2.1", {}},
      {"3", 3, "B2", "总价措施项目费", "ZJCSHJ", 0, 0, lump_sums, "F2.2", {}},
      {"4", 1, "AB1", "分部分项及单价措施项目费", "FBFXHJ+DJCSHJ", 0, 0, Round2(boq + measures), "F1+F2.1", {}},
      {"5", 5, "C", "其他项目费", "QTXMHJ", 0, 0, other, "F3", {}},
      {"6", 6, "D", "税前项目费", "SQXMHJ", 0, 0, pre_tax, "F4", {}},
      {"7", 7, "EF", "规费、税金", "E+F", 0, 0, Round2(statutory + vat), "F5+F6", {}},
      {"8", 8, "E", "规费", "E1+E2+E3+E4+E5", 0, 0, statutory, "F5", {}},
      {"9", 15, "F", tax_name, "A+B+C+D+E", 0, kSampleTaxRate, vat, "(F1+F2+F3+F4+F5)*9%", {}},
      {"10", 21, "G", "工程总造价", "", 0, 0, total, "F1+F2+F3+F4+F5+F6", {}},
  };
}

void WriteFeeDivision(SampleBuilder& b, std::string_view fee_standard_id, const std::vector<FeeLine>& lines) {
  b.Open(exchange_format::fee_summary::kGroup);
  b.Attr(exchange_format::fee_standard::kId, fee_standard_id);
  for (const auto& line : lines) WriteFeeLine(b, line);
  b.Close();
}

}  // namespace

void WriteFeeSummarySection(SampleBuilder& b, const UnitContext& unit) {
  b.Open(exchange_format::section::kFeeSummary);
  // The tax line is named as the host names it by the unit's tax method (a bid answers it by name).
  const char* tax_name = unit.simple_tax ? "税金" : "增值税";
  WriteFeeDivision(b, "0", UnitFeeLines(unit, tax_name));
  const auto& standards = FeeStandards();
  for (size_t i = 0; i < standards.size(); ++i)
    WriteFeeDivision(b, standards[i].id,
                     SpecialtyFeeLines(unit, i == 0 ? 0.8 : 0.2, i == 0 ? unit.lump_sum_total : 0.0, tax_name));
  b.Close();
}

}  // namespace hostgen
