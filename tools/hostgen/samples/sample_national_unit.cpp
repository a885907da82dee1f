// One UnitWorks of a national sample file: its attributes, costs and features, its fee summary,
// resources, statutory fees and tax, and evaluation materials; the bills, measures and other items
// are written by their own files.
#include <string>

#include "common/exchange_format_national.h"
#include "hostgen/samples/sample_national_sections.h"

namespace national = exchange_format::national;

namespace hostgen {

namespace {

// The national kind code (Kind) of a catalog resource: 2 labour, 3 material, 4 machine, 5 main
// material, 6 equipment, 7 mix, 1 other.
std::string_view NationalKind(const CatalogResource& resource) {
  // The mix test has to come first: a mix gets 7 whatever its kind_code says. After it, 1, 2 and 3
  // shift up by one (a catalog "3" becomes "4"), while 5 and 6 keep their number.
  if (resource.component_kind == ComponentKind::kMix) return "7";
  if (resource.kind_code == "1") return "2";
  if (resource.kind_code == "2") return "3";
  if (resource.kind_code == "3") return "4";
  if (resource.kind_code == "5") return "5";
  if (resource.kind_code == "6") return "6";
  // An empty or unlisted kind_code ends here as well.
  return "1";
}

// Provider: 1 乙供, 2 甲供, 3 甲招乙供 (the catalog's 0, 1, 2).
std::string_view NationalProvider(const CatalogResource& resource) {
  // The catalog counts from 0 and the national format from 1, so "1" becomes "2"; "0" and unknown
  // values share the fallback.
  if (resource.supplier == "1") return "2";
  if (resource.supplier == "2") return "3";
  return "1";
}

// A null formula or rate leaves its attribute out altogether, which differs from passing an empty
// string. The total is written with two decimals.
void WriteFeeLine(SampleBuilder& b, const char* name, const char* code, const char* kind, double total,
                  const char* formula = nullptr, const char* rate = nullptr) {
  b.Open(national::kUnitWorksSummaryItem);
  b.Attr(national::kName, name);
  b.Attr(national::kCode, code);
  b.Attr(national::kKind, kind);
  if (formula) b.Attr(national::kQtyFormula, formula);
  if (rate) b.Attr(national::kRate, rate);
  b.Attr(national::kTotal, total, 2);
  b.Close();
}

// Fee lines with the measures as a group that holds a nested group.
void WriteFeeSummary(SampleBuilder& b, const NationalCost& cost) {
  // The formula texts refer to the Code values of the other lines, as GF does with
  // FBFXHJ+CSXMHJ+QTXMHJ. A code renamed in one line has to be renamed in the formulas too.
  b.Open(national::kUnitWorksSummary);
  WriteFeeLine(b, "分部分项工程费", "FBFXHJ", "1", cost.boq, "FBFXHJ");
  b.Open(national::kUnitWorksSummaryGroup);
  b.Attr(national::kName, "措施项目费");
  b.Attr(national::kCode, "CSXMHJ");
  b.Attr(national::kKind, "2");
  b.Attr(national::kTotal, cost.measures, 2);
  // NationalCost has no field for the unit-priced measures, so they are recovered by undoing the
  // sum that MakeNationalUnit made: measures less other_measures.
  WriteFeeLine(b, "单价措施项目费", "DJCSHJ", "21", cost.measures - cost.other_measures, "DJCSHJ");
  b.Open(national::kUnitWorksSummaryGroup);
  b.Attr(national::kName, "总价措施项目费");
  b.Attr(national::kCode, "ZJCSHJ");
  b.Attr(national::kKind, "22");
  b.Attr(national::kTotal, cost.other_measures, 2);
  // The rate is literal text, while the amount was computed from kNationalSafetyRate. Whoever
  // changes that constant has to change the text here; the same holds for the statutory and tax
  // rates below.
  WriteFeeLine(b, "安全文明施工费", "AQWMSGF", "221", cost.safety, "FBFXHJ", "7.36");
  // Taken as the remainder, so that this line and the safety line add up to the total of the group
  // around them.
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
  b.Open(national::kAttrInfo);
  b.Open(national::kAttrInfoItem);
  b.Attr(national::kName, "结构类型");
  b.Attr(national::kValue, "框架结构");
  b.Attr(national::kCode, "JGLX");
  b.Attr(national::kRemark, "");
  b.Close();
  b.Open(national::kAttrInfoItem);
  b.Attr(national::kName, "地上层数");
  b.Attr(national::kCode, "DSCS");
  b.Close();
  b.Open(national::kAttrInfoItem);
  b.Attr(national::kName, "建筑面积");
  // The area grows by 120 with the index: 3260.50 for unit 0, 3380.50 for unit 1.
  // WriteNationalUnit uses the same expression for the scale, so change both together.
  b.Attr(national::kValue, 3260.5 + unit.index * 120, 2);
  b.Attr(national::kRemark, "m2");
  b.Close();
  b.Close();
}

// Recomputes the base that MakeNationalUnit used, then writes the statutory fees and the tax as
// two sibling elements. The amounts of the fees and the tax are taken from the cost, so they agree
// with the summaries.
void WriteStatutoryFees(SampleBuilder& b, const NationalCost& cost) {
  const double base = cost.boq + cost.measures + cost.sundry;
  b.Open(national::kStatutoryFees);
  b.Attr(national::kName, "规费");
  b.Attr(national::kCode, "GF");
  b.Attr(national::kCalBasis, "分部分项工程费+措施项目费+其他项目费");
  b.Attr(national::kQtyFormula, base, 2);
  b.Attr(national::kRate, "4.20");
  b.Attr(national::kTotal, cost.statutory, 2);
  // Rounded once and kept, because the housing fund below is the remainder. With a base of 1000
  // and statutory fees of 42.00, insurance is 32.00 and the fund 10.00, so the two always add up
  // to the fee above them.
  const double insurance = Round2(base * 0.032);
  b.Open(national::kStatutoryFeesItem);
  b.Attr(national::kName, "社会保险费");
  b.Attr(national::kCode, "SHBXF");
  b.Attr(national::kQtyFormula, base, 2);
  b.Attr(national::kRate, "3.20");
  b.Attr(national::kTotal, insurance, 2);
  // An item nested in an item.
  b.Open(national::kStatutoryFeesItem);
  b.Attr(national::kName, "养老保险费");
  b.Attr(national::kCode, "YLBXF");
  b.Attr(national::kRate, "2.00");
  // This is a share of the insurance that encloses it, not an addition to it; a sum over the items
  // must count the outer level only.
  b.Attr(national::kTotal, base * 0.02, 2);
  b.Close();
  b.Close();
  b.Open(national::kStatutoryFeesItem);
  b.Attr(national::kName, "住房公积金");
  b.Attr(national::kCode, "ZFGJJ");
  b.Attr(national::kQtyFormula, base, 2);
  b.Attr(national::kRate, "1.00");
  b.Attr(national::kTotal, cost.statutory - insurance, 2);
  b.Attr(national::kRemark, "按规定计取");
  b.Close();
  b.Close();
  b.Open(national::kTax);
  b.Attr(national::kName, "税金");
  b.Attr(national::kTotal, cost.tax, 2);
  b.Open(national::kTaxItem);
  b.Attr(national::kName, "增值税");
  b.Attr(national::kCode, "ZZS");
  // The tax is charged on the statutory fees as well, hence the larger base than in the items
  // above.
  b.Attr(national::kQtyFormula, base + cost.statutory, 2);
  b.Attr(national::kRate, "9.00");
  b.Attr(national::kTotal, cost.tax, 2);
  b.Close();
  b.Close();
}

// Each product is rounded before it is added, so the sums match amounts rounded item by item:
// 1.234 twice gives 2.46, not 2.47. The item's pattern is dereferenced and must not be null.
// Nothing is reset, so the caller starts from a zeroed cost.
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

// Adds field by field, so that the costs of several units can be summed. A field added to
// NationalCost needs a line here, or such sums silently lose it.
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

// Works in order of dependence: the bills first, then the safety fee and other measures that are
// percentages or functions of them, then the sundry items, and last the statutory fees, tax and
// total that rest on all three.
NationalUnit MakeNationalUnit(const NationalSampleOptions& options, int index) {
  static constexpr const char* kKinds[] = {"建筑工程", "装饰装修工程", "安装工程"};
  NationalUnit unit;
  unit.index = index;
  unit.number = "DW" + std::to_string(index + 1);
  // Two units share a building number while the kind cycles through three: index 0 gives
  // 1#教学楼建筑工程, index 1 gives 1#教学楼装饰装修工程, index 2 gives 2#教学楼安装工程.
  unit.name = std::to_string(index / 2 + 1) + "#教学楼" + kKinds[index % 3];
  NationalCost& c = unit.cost;
  for (int i = 0; i < options.items_per_unit; ++i) {
    const BillItem item = MakeBoqItem(index, i);
    c.boq += item.total;
    AddItemCost(c, item);
  }
  double unit_priced = 0;
  // Only the totals of the three measure items are taken. They do not pass through AddItemCost, so
  // labour, material, machine and the like cover the bill items alone.
  for (int i = 0; i < 3; ++i) unit_priced += MakeMeasureItem(index, i).total;
  // The safety fee is treated as part of other_measures, so it is not added to the measures a
  // second time below.
  c.safety = Round2(c.boq * kNationalSafetyRate / 100.0);
  c.other_measures = NationalOtherMeasuresTotal(c.boq);
  c.measures = unit_priced + c.other_measures;
  c.provisional_sums = kNationalProvisionalSums;
  c.specialty = kNationalSpecialty;
  // Day work belongs to the first unit alone, so sundry is higher there than in the other units.
  c.day_work = index == 0 ? NationalDayWorkTotal() : 0.0;
  c.attendance = kNationalAttendance;
  c.sundry = c.provisional_sums + c.specialty + c.day_work + c.attendance;
  // Provisional material is reported for information: it enters neither sundry nor the total. The
  // test on the supplier is the one WriteNationalResource uses for its provisional flag, and the
  // two have to stay alike.
  for (const auto& resource : Resources())
    if (resource.supplier == "1") c.provisional_material += Round2(resource.total_quantity * resource.market_price);
  const double base = c.boq + c.measures + c.sundry;
  c.statutory = Round2(base * kNationalStatutoryRate / 100.0);
  // The tax base includes the statutory fees. At rates of 4.2 and 9, a base of 1000 gives fees of
  // 42.00, tax of 93.78 and a total of 1135.78.
  c.tax = Round2((base + c.statutory) * kNationalTaxRate / 100.0);
  c.total = base + c.statutory + c.tax;
  return unit;
}

// The figures overlap and must not be summed as a list: safety lies within the other measures, and
// those within the measures.
void WriteSummaryOfCost(SampleBuilder& b, const NationalCost& c) {
  b.Open(national::kSummaryOfCost);
  b.Attr(national::kTotal, c.total, 2);
  b.Attr(national::kDivisionalAndElementalWorks, c.boq, 2);
  b.Attr(national::kPreliminaries, c.measures, 2);
  b.Attr(national::kCostForHSE, c.safety, 2);
  b.Attr(national::kOtherPreliminaries, c.other_measures, 2);
  b.Attr(national::kSundryCosts, c.sundry, 2);
  b.Attr(national::kProvisionalSums, c.provisional_sums, 2);
  b.Attr(national::kProvisionalMaterial, c.provisional_material, 2);
  b.Attr(national::kSpecialtyProvisionalPrice, c.specialty, 2);
  b.Attr(national::kDayWorkRate, c.day_work, 2);
  b.Attr(national::kMainContractorAttendance, c.attendance, 2);
  b.Attr(national::kClaimForLossAndExpenses, "0.00");
  b.Attr(national::kSiteInstruction, "0.00");
  b.Attr(national::kStatutoryFees, c.statutory, 2);
  b.Attr(national::kTax, c.tax, 2);
  b.Attr(national::kLabor, c.labour, 2);
  b.Attr(national::kMaterial, c.material, 2);
  // The sum of the two lines that follow it.
  b.Attr(national::kMainMaterialEquipment, c.main_material + c.equipment, 2);
  b.Attr(national::kMainMaterial, c.main_material, 2);
  b.Attr(national::kEquipment, c.equipment, 2);
  b.Attr(national::kMachine, c.machine, 2);
  b.Attr(national::kOverhead, c.overhead, 2);
  b.Attr(national::kRiskRate, "0.00");
  b.Attr(national::kProfit, c.profit, 2);
  b.Close();
}

void WriteNationalResource(SampleBuilder& b, const CatalogResource& r, int ordinal) {
  // The rate is a percentage: 13 gives a factor of 1.13.
  const double tax_factor = 1.0 + r.vat_rate / 100.0;
  b.Open(national::kLabourMaterialsEquipmentsMachinesSummary);
  b.Attr(national::kNumber, r.code);
  b.Attr(national::kName, r.name);
  // Only every second resource gets a specification, so the sample holds elements both with and
  // without it. The unit is compared as a string_view, thus by content.
  if (ordinal % 2 == 0) b.Attr(national::kSpecification, r.unit == std::string_view("m3") ? "中粗" : "综合");
  b.Attr(national::kProvider, NationalProvider(r));
  b.Attr(national::kUnit, r.unit);
  b.Attr(national::kQuantity, r.total_quantity, 3);
  if (r.main_material) b.Attr(national::kProviderRate, "5");
  b.Attr(national::kProviderBase, r.base_price, 2);
  b.Attr(national::kTaxRate, r.vat_rate, 0);
  b.Attr(national::kNoTaxOrgPrice, r.base_price, 2);
  b.Attr(national::kNoTaxPrice, r.market_price, 2);
  b.Attr(national::kTaxOrgPrice, r.base_price * tax_factor, 2);
  b.Attr(national::kTaxPrice, r.market_price * tax_factor, 2);
  // The totals use the unrounded price, so they can differ from the printed price times the
  // quantity. A market price of 1.25 at 13 percent prints as 1.41 with tax, yet 100 units total
  // 141.25.
  b.Attr(national::kNoTaxOrgTotal, r.base_price * r.total_quantity, 2);
  b.Attr(national::kNoTaxTotal, r.market_price * r.total_quantity, 2);
  b.Attr(national::kTaxOrgTotal, r.base_price * tax_factor * r.total_quantity, 2);
  b.Attr(national::kTaxTotal, r.market_price * tax_factor * r.total_quantity, 2);
  b.Attr(national::kKind, NationalKind(r));
  b.Attr(national::kClass, "1");
  if (r.three_materials == std::string_view("商品砼")) b.Attr(national::kConcrete, "true");
  b.Attr(national::kExtKind, "1");
  b.Attr(national::kMainMaterial, r.main_material ? "true" : "false");
  b.Attr(national::kProvisionalMaterial, r.supplier == "1" ? "true" : "false");
  if (r.main_material) {
    b.Attr(national::kDelivery, "送货到场");
    b.Attr(national::kLocation, "施工现场");
    b.Attr(national::kProducingArea, "广西");
    b.Attr(national::kSupplier, "广西某建材公司");
    b.Attr(national::kCharacter, "合格");
  }
  // The components are lines of code=quantity parted by CRLF; "A=1\r\nB=2" gives two nested
  // elements. Each line needs its equals sign, since the split relies on it.
  if (r.components_in_file) {
    std::string_view lines = r.components;
    while (!lines.empty()) {
      const auto end = lines.find("\r\n");
      // On the last line end is npos, and substr then takes all that is left.
      const std::string_view line = lines.substr(0, end);
      const auto equals = line.find('=');
      b.Open(national::kLabourMaterialsEquipmentsMachinesElement);
      b.Attr(national::kNumber, line.substr(0, equals));
      b.Attr(national::kQuantity, line.substr(equals + 1));
      b.Attr(national::kNOCost, "0");
      b.Close();
      // The npos test is needed: npos + 2 wraps round to 1, and the loop would go on with the last
      // line less its first character. A trailing CRLF leaves an empty rest and adds no element.
      lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
    }
  }
  b.Close();
}

void WriteNationalEvaluationMaterial(SampleBuilder& b, const CatalogResource& r, int ordinal) {
  b.Open(national::kBidEvaluationMainMaterial);
  // WriteNationalUnit passes only resources that have a code, so the numbered fallback (PB1 for
  // ordinal 0) serves other callers.
  b.Attr(national::kCode,
         r.evaluation_code.empty() ? "PB" + std::to_string(ordinal + 1) : std::string(r.evaluation_code));
  b.Attr(national::kName, r.name);
  b.Attr(national::kNumber, r.code);
  b.Attr(national::kUnit, r.unit);
  b.Attr(national::kPrice, r.market_price, 2);
  // The limit is five percent above the market price: 400 gives 420.00.
  b.Attr(national::kLimitedPrice, r.market_price * 1.05, 2);
  b.Attr(national::kQuantity, r.total_quantity, 3);
  b.Attr(national::kTotal, r.market_price * r.total_quantity, 2);
  b.Attr(national::kProviderExp, "±");
  b.Attr(national::kProviderRate, "5");
  b.Attr(national::kProviderBase, r.base_price, 2);
  b.Attr(national::kDelivery, "送货到场");
  b.Attr(national::kDeliPlace, "施工现场");
  b.Close();
}

// The unit should come from MakeNationalUnit with the same options, since its stored totals are
// written here while the bills and measures are written from the options. Attributes go first,
// then the child elements.
void WriteNationalUnit(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options) {
  b.Open(national::kUnitWorks);
  b.Attr(national::kNumber, unit.number);
  b.Attr(national::kName, unit.name);
  b.Attr(national::kSegment, "一标段");
  b.Attr(national::kValuationMethod, "清单计价");
  b.Attr(national::kTaxModel, "一般计税");
  b.Attr(national::kTotal, unit.cost.total, 2);
  b.Attr(national::kSpecialty, "建筑工程");
  b.Attr(national::kPurposes, "教学");
  b.Attr(national::kScale, 3260.5 + unit.index * 120, 2);
  b.Attr(national::kScaleUnit, "m2");
  b.Attr(national::kBillDataBase, "房屋建筑与装饰工程工程量计算规范");
  b.Attr(national::kNormDataBase, "建筑装饰装修工程消耗量定额");
  b.Attr(national::kCode, unit.number);
  b.Attr(national::kExplains, "本单位工程按施工图计算。\r\n材料价格按信息价。");
  WriteSummaryOfCost(b, unit.cost);
  WriteFeatures(b, unit);
  WriteFeeSummary(b, unit.cost);
  // This ordinal counts every resource and decides by its parity which ones get a specification.
  int ordinal = 0;
  for (const auto& resource : Resources()) WriteNationalResource(b, resource, ordinal++);
  WriteNationalBills(b, unit, options);
  WriteNationalMeasures(b, unit, options);
  WriteNationalSundry(b, unit);
  WriteStatutoryFees(b, unit.cost);
  // Evaluation materials, with another element between two of them.
  ordinal = 0;
  // Here the ordinal counts only the materials written, so skipped resources leave no gaps.
  for (const auto& resource : Resources()) {
    if (resource.evaluation_code.empty()) continue;
    WriteNationalEvaluationMaterial(b, resource, ordinal++);
    // True just after the first material, which puts the remark between it and the second. Without
    // any evaluation material no remark is written.
    if (ordinal == 1) {
      b.Open(national::kRemark);
      b.Attr(national::kText, "评标材料");
      b.Close();
    }
  }
  b.Close();
}

}  // namespace hostgen
