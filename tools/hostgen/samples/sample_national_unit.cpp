// One UnitWorks of a national sample file: its attributes, costs and features, its fee summary,
// resources, statutory fees and tax, and evaluation materials; the bills, measures and other items
// are written by their own files.
#include <string>

#include "hostgen/samples/sample_national_sections.h"

namespace hostgen {

namespace {

// The national kind code (Kind) of a catalog resource: 2 labour, 3 material, 4 machine, 5 main
// material, 6 equipment, 7 mix, 1 other.
std::string_view NationalKind(const CatalogResource& resource) {
  if (resource.component_kind == ComponentKind::kMix) return "7";
  if (resource.kind_code == "1") return "2";
  if (resource.kind_code == "2") return "3";
  if (resource.kind_code == "3") return "4";
  if (resource.kind_code == "5") return "5";
  if (resource.kind_code == "6") return "6";
  return "1";
}

// Provider: 1 乙供, 2 甲供, 3 甲招乙供 (the catalog's 0, 1, 2).
std::string_view NationalProvider(const CatalogResource& resource) {
  if (resource.supplier == "1") return "2";
  if (resource.supplier == "2") return "3";
  return "1";
}

void WriteFeeLine(SampleBuilder& b, const char* name, const char* code, const char* kind, double total,
                  const char* formula = nullptr, const char* rate = nullptr) {
  b.Open("UnitWorksSummaryItem");
  b.Attr("Name", name);
  b.Attr("Code", code);
  b.Attr("Kind", kind);
  if (formula) b.Attr("QtyFormula", formula);
  if (rate) b.Attr("Rate", rate);
  b.Attr("Total", total, 2);
  b.Close();
}

// Fee lines with the measures as a group that holds a nested group.
void WriteFeeSummary(SampleBuilder& b, const NationalCost& cost) {
  b.Open("UnitWorksSummary");
  WriteFeeLine(b, "分部分项工程费", "FBFXHJ", "1", cost.boq, "FBFXHJ");
  b.Open("UnitWorksSummaryGroup");
  b.Attr("Name", "措施项目费");
  b.Attr("Code", "CSXMHJ");
  b.Attr("Kind", "2");
  b.Attr("Total", cost.measures, 2);
  WriteFeeLine(b, "单价措施项目费", "DJCSHJ", "21", cost.measures - cost.other_measures, "DJCSHJ");
  b.Open("UnitWorksSummaryGroup");
  b.Attr("Name", "总价措施项目费");
  b.Attr("Code", "ZJCSHJ");
  b.Attr("Kind", "22");
  b.Attr("Total", cost.other_measures, 2);
  WriteFeeLine(b, "安全文明施工费", "AQWMSGF", "221", cost.safety, "FBFXHJ", "7.36");
  WriteFeeLine(b, "其他总价措施费", "QTZJCSF", "222", cost.other_measures - cost.safety, "FBFXHJ");
  b.Close();
  b.Close();
  WriteFeeLine(b, "其他项目费", "QTXMHJ", "3", cost.sundry, "QTXMHJ");
  WriteFeeLine(b, "规费", "GF", "4", cost.statutory, "FBFXHJ+CSXMHJ+QTXMHJ", "4.20");
  WriteFeeLine(b, "税金", "SJ", "5", cost.tax, "FBFXHJ+CSXMHJ+QTXMHJ+GF", "9.00");
  WriteFeeLine(b, "工程造价", "ZJ", "9", cost.total, "FBFXHJ+CSXMHJ+QTXMHJ+GF+SJ");
  b.Close();
}

// Unit features; the second lacks Value, so its Code moves up to the second field.
void WriteFeatures(SampleBuilder& b, const NationalUnit& unit) {
  b.Open("AttrInfo");
  b.Open("AttrInfoItem");
  b.Attr("Name", "结构类型");
  b.Attr("Value", "框架结构");
  b.Attr("Code", "JGLX");
  b.Attr("Remark", "");
  b.Close();
  b.Open("AttrInfoItem");
  b.Attr("Name", "地上层数");
  b.Attr("Code", "DSCS");
  b.Close();
  b.Open("AttrInfoItem");
  b.Attr("Name", "建筑面积");
  b.Attr("Value", 3260.5 + unit.index * 120, 2);
  b.Attr("Remark", "m2");
  b.Close();
  b.Close();
}

void WriteStatutoryFees(SampleBuilder& b, const NationalCost& cost) {
  const double base = cost.boq + cost.measures + cost.sundry;
  b.Open("StatutoryFees");
  b.Attr("Name", "规费");
  b.Attr("Code", "GF");
  b.Attr("CalBasis", "分部分项工程费+措施项目费+其他项目费");
  b.Attr("QtyFormula", base, 2);
  b.Attr("Rate", "4.20");
  b.Attr("Total", cost.statutory, 2);
  const double insurance = Round2(base * 0.032);
  b.Open("StatutoryFeesItem");
  b.Attr("Name", "社会保险费");
  b.Attr("Code", "SHBXF");
  b.Attr("QtyFormula", base, 2);
  b.Attr("Rate", "3.20");
  b.Attr("Total", insurance, 2);
  // An item nested in an item.
  b.Open("StatutoryFeesItem");
  b.Attr("Name", "养老保险费");
  b.Attr("Code", "YLBXF");
  b.Attr("Rate", "2.00");
  b.Attr("Total", base * 0.02, 2);
  b.Close();
  b.Close();
  b.Open("StatutoryFeesItem");
  b.Attr("Name", "住房公积金");
  b.Attr("Code", "ZFGJJ");
  b.Attr("QtyFormula", base, 2);
  b.Attr("Rate", "1.00");
  b.Attr("Total", cost.statutory - insurance, 2);
  b.Attr("Remark", "按规定计取");
  b.Close();
  b.Close();
  b.Open("Tax");
  b.Attr("Name", "税金");
  b.Attr("Total", cost.tax, 2);
  b.Open("TaxItem");
  b.Attr("Name", "增值税");
  b.Attr("Code", "ZZS");
  b.Attr("QtyFormula", base + cost.statutory, 2);
  b.Attr("Rate", "9.00");
  b.Attr("Total", cost.tax, 2);
  b.Close();
  b.Close();
}

void AddItemCost(NationalCost& cost, const BillItem& item) {
  const CatalogItem& p = *item.pattern;
  cost.labour += Round2(p.labour * item.quantity);
  cost.material += Round2(p.material * item.quantity);
  cost.main_material += Round2(p.main_material * item.quantity);
  cost.equipment += Round2(p.equipment * item.quantity);
  cost.machine += Round2(p.machine * item.quantity);
  cost.overhead += Round2(p.overhead * item.quantity);
  cost.profit += Round2(p.profit * item.quantity);
}

}  // namespace

NationalCost& NationalCost::operator+=(const NationalCost& o) {
  total += o.total;
  boq += o.boq;
  measures += o.measures;
  safety += o.safety;
  other_measures += o.other_measures;
  sundry += o.sundry;
  provisional_sums += o.provisional_sums;
  provisional_material += o.provisional_material;
  specialty += o.specialty;
  day_work += o.day_work;
  attendance += o.attendance;
  statutory += o.statutory;
  tax += o.tax;
  labour += o.labour;
  material += o.material;
  main_material += o.main_material;
  equipment += o.equipment;
  machine += o.machine;
  overhead += o.overhead;
  profit += o.profit;
  return *this;
}

NationalUnit MakeNationalUnit(const NationalSampleOptions& options, int index) {
  static constexpr const char* kKinds[] = {"建筑工程", "装饰装修工程", "安装工程"};
  NationalUnit unit;
  unit.index = index;
  unit.number = "DW" + std::to_string(index + 1);
  unit.name = std::to_string(index / 2 + 1) + "#教学楼" + kKinds[index % 3];
  NationalCost& c = unit.cost;
  for (int i = 0; i < options.items_per_unit; ++i) {
    const BillItem item = MakeBoqItem(index, i);
    c.boq += item.total;
    AddItemCost(c, item);
  }
  double unit_priced = 0;
  for (int i = 0; i < 3; ++i) unit_priced += MakeMeasureItem(index, i).total;
  c.safety = Round2(c.boq * kNationalSafetyRate / 100.0);
  c.other_measures = NationalOtherMeasuresTotal(c.boq);
  c.measures = unit_priced + c.other_measures;
  c.provisional_sums = kNationalProvisionalSums;
  c.specialty = kNationalSpecialty;
  c.day_work = index == 0 ? NationalDayWorkTotal() : 0.0;
  c.attendance = kNationalAttendance;
  c.sundry = c.provisional_sums + c.specialty + c.day_work + c.attendance;
  for (const auto& resource : Resources())
    if (resource.supplier == "1") c.provisional_material += Round2(resource.total_quantity * resource.market_price);
  const double base = c.boq + c.measures + c.sundry;
  c.statutory = Round2(base * kNationalStatutoryRate / 100.0);
  c.tax = Round2((base + c.statutory) * kNationalTaxRate / 100.0);
  c.total = base + c.statutory + c.tax;
  return unit;
}

void WriteSummaryOfCost(SampleBuilder& b, const NationalCost& c) {
  b.Open("SummaryOfCost");
  b.Attr("Total", c.total, 2);
  b.Attr("DivisionalAndElementalWorks", c.boq, 2);
  b.Attr("Preliminaries", c.measures, 2);
  b.Attr("CostForHSE", c.safety, 2);
  b.Attr("OtherPreliminaries", c.other_measures, 2);
  b.Attr("SundryCosts", c.sundry, 2);
  b.Attr("ProvisionalSums", c.provisional_sums, 2);
  b.Attr("ProvisionalMaterial", c.provisional_material, 2);
  b.Attr("SpecialtyProvisionalPrice", c.specialty, 2);
  b.Attr("DayWorkRate", c.day_work, 2);
  b.Attr("MainContractorAttendance", c.attendance, 2);
  b.Attr("ClaimForLossAndExpenses", "0.00");
  b.Attr("SiteInstruction", "0.00");
  b.Attr("StatutoryFees", c.statutory, 2);
  b.Attr("Tax", c.tax, 2);
  b.Attr("Labor", c.labour, 2);
  b.Attr("Material", c.material, 2);
  b.Attr("MainMaterialEquipment", c.main_material + c.equipment, 2);
  b.Attr("MainMaterial", c.main_material, 2);
  b.Attr("Equipment", c.equipment, 2);
  b.Attr("Machine", c.machine, 2);
  b.Attr("Overhead", c.overhead, 2);
  b.Attr("RiskRate", "0.00");
  b.Attr("Profit", c.profit, 2);
  b.Close();
}

void WriteNationalResource(SampleBuilder& b, const CatalogResource& r, int ordinal) {
  const double tax_factor = 1.0 + r.vat_rate / 100.0;
  b.Open("LabourMaterialsEquipmentsMachinesSummary");
  b.Attr("Number", r.code);
  b.Attr("Name", r.name);
  if (ordinal % 2 == 0) b.Attr("Specification", r.unit == std::string_view("m3") ? "中粗" : "综合");
  b.Attr("Provider", NationalProvider(r));
  b.Attr("Unit", r.unit);
  b.Attr("Quantity", r.total_quantity, 3);
  if (r.main_material) b.Attr("ProviderRate", "5");
  b.Attr("ProviderBase", r.base_price, 2);
  b.Attr("TaxRate", r.vat_rate, 0);
  b.Attr("NoTaxOrgPrice", r.base_price, 2);
  b.Attr("NoTaxPrice", r.market_price, 2);
  b.Attr("TaxOrgPrice", r.base_price * tax_factor, 2);
  b.Attr("TaxPrice", r.market_price * tax_factor, 2);
  b.Attr("NoTaxOrgTotal", r.base_price * r.total_quantity, 2);
  b.Attr("NoTaxTotal", r.market_price * r.total_quantity, 2);
  b.Attr("TaxOrgTotal", r.base_price * tax_factor * r.total_quantity, 2);
  b.Attr("TaxTotal", r.market_price * tax_factor * r.total_quantity, 2);
  b.Attr("Kind", NationalKind(r));
  b.Attr("Class", "1");
  if (r.three_materials == std::string_view("商品砼")) b.Attr("Concrete", "true");
  b.Attr("ExtKind", "1");
  b.Attr("MainMaterial", r.main_material ? "true" : "false");
  b.Attr("ProvisionalMaterial", r.supplier == "1" ? "true" : "false");
  if (r.main_material) {
    b.Attr("Delivery", "送货到场");
    b.Attr("Location", "施工现场");
    b.Attr("ProducingArea", "广西");
    b.Attr("Supplier", "广西某建材公司");
    b.Attr("Character", "合格");
  }
  if (r.components_in_file) {
    std::string_view lines = r.components;
    while (!lines.empty()) {
      const auto end = lines.find("\r\n");
      const std::string_view line = lines.substr(0, end);
      const auto equals = line.find('=');
      b.Open("LabourMaterialsEquipmentsMachinesElement");
      b.Attr("Number", line.substr(0, equals));
      b.Attr("Quantity", line.substr(equals + 1));
      b.Attr("NOCost", "0");
      b.Close();
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
    }
  }
  b.Close();
}

void WriteNationalEvaluationMaterial(SampleBuilder& b, const CatalogResource& r, int ordinal) {
  b.Open("BidEvaluationMainMaterial");
  b.Attr("Code", r.evaluation_code.empty() ? "PB" + std::to_string(ordinal + 1) : std::string(r.evaluation_code));
  b.Attr("Name", r.name);
  b.Attr("Number", r.code);
  b.Attr("Unit", r.unit);
  b.Attr("Price", r.market_price, 2);
  b.Attr("LimitedPrice", r.market_price * 1.05, 2);
  b.Attr("Quantity", r.total_quantity, 3);
  b.Attr("Total", r.market_price * r.total_quantity, 2);
  b.Attr("ProviderExp", "±");
  b.Attr("ProviderRate", "5");
  b.Attr("ProviderBase", r.base_price, 2);
  b.Attr("Delivery", "送货到场");
  b.Attr("DeliPlace", "施工现场");
  b.Close();
}

void WriteNationalUnit(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options) {
  b.Open("UnitWorks");
  b.Attr("Number", unit.number);
  b.Attr("Name", unit.name);
  b.Attr("Segment", "一标段");
  b.Attr("ValuationMethod", "清单计价");
  b.Attr("TaxModel", "一般计税");
  b.Attr("Total", unit.cost.total, 2);
  b.Attr("Specialty", "建筑工程");
  b.Attr("Purposes", "教学");
  b.Attr("Scale", 3260.5 + unit.index * 120, 2);
  b.Attr("ScaleUnit", "m2");
  b.Attr("BillDataBase", "房屋建筑与装饰工程工程量计算规范");
  b.Attr("NormDataBase", "建筑装饰装修工程消耗量定额");
  b.Attr("Code", unit.number);
  b.Attr("Explains", "本单位工程按施工图计算。\r\n材料价格按信息价。");
  WriteSummaryOfCost(b, unit.cost);
  WriteFeatures(b, unit);
  WriteFeeSummary(b, unit.cost);
  int ordinal = 0;
  for (const auto& resource : Resources()) WriteNationalResource(b, resource, ordinal++);
  WriteNationalBills(b, unit, options);
  WriteNationalMeasures(b, unit, options);
  WriteNationalSundry(b, unit);
  WriteStatutoryFees(b, unit.cost);
  // Evaluation materials, with another element between two of them.
  ordinal = 0;
  for (const auto& resource : Resources()) {
    if (resource.evaluation_code.empty()) continue;
    WriteNationalEvaluationMaterial(b, resource, ordinal++);
    if (ordinal == 1) {
      b.Open("Remark");
      b.Attr("Text", "评标材料");
      b.Close();
    }
  }
  b.Close();
}

}  // namespace hostgen
