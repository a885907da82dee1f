// DivisionalAndElementalWorks and Preliminaries of a national sample unit: nested divisions, bill
// items with every kind of detail child, quotas, and the measures of which the organisational ones
// (named 施工组织措施项目, or with CalcType 3) move to the lump-sum measures when loaded.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/exchange_format_national.h"
#include "hostgen/samples/sample_national_sections.h"

namespace national = exchange_format::national;

namespace hostgen {

namespace {

// Wraps around the pattern's codes, so asking for more quotas than it has repeats them: with two
// codes, indexes 0, 1 and 2 give the first, the second and the first again. The pattern needs at
// least one code, and each code must be in the catalog, as the result is dereferenced.
const CatalogQuota& QuotaOf(const BillItem& item, int quota_index) {
  const auto& codes = item.pattern->quotas;
  return *FindQuota(codes[quota_index % codes.size()]);
}

// The first line of a catalog name; the lines after it are the item's features.
std::string_view FirstLine(std::string_view name) { return name.substr(0, name.find_first_of("\r\n")); }

// The nine amounts of a price line (Appraisal has no place there).
void PriceAmounts(SampleBuilder& b, const CatalogItem& p, double factor) {
  // The factor turns amounts per unit into amounts for a quantity: WriteBasicCost passes the
  // item's quantity, the price analysis passes 1.0.
  b.Attr(national::kLabor, p.labour * factor, 2);
  b.Attr(national::kMaterial, p.material * factor, 2);
  b.Attr(national::kMainMaterialEquipment, (p.main_material + p.equipment) * factor, 2);
  b.Attr(national::kMachine, p.machine * factor, 2);
  b.Attr(national::kOverhead, p.overhead * factor, 2);
  b.Attr(national::kRiskRate, "0.00");
  b.Attr(national::kStatutoryFees, "0.00");
  b.Attr(national::kTax, "0.00");
  b.Attr(national::kProfit, p.profit * factor, 2);
}

void WriteBasicCost(SampleBuilder& b, const CatalogItem& p, double quantity) {
  b.Open(national::kSummaryOfBasicCost);
  PriceAmounts(b, p, quantity);
  b.Attr(national::kAppraisal, p.provisional * quantity, 2);
  b.Close();
}

void WriteQuota(SampleBuilder& b, const BillItem& item, const CatalogQuota& quota, int quota_index) {
  // The quota may be measured in a multiple of the bill's unit: an item of 250 m2 under a quota
  // with a unit factor of 100 has the quota quantity 2.5. The factor must not be zero.
  const double quantity = item.quantity / quota.unit_factor;
  // Rounded before it is multiplied, so the total rests on the price as the file shows it. The
  // quantity goes in unrounded, though it is written with four decimals.
  const double price = Round2(quota.labour + quota.material + quota.machine + quota.overhead + quota.profit);
  b.Open(national::kNorm);
  b.Attr(national::kNumber, quota.code);
  b.Attr(national::kName, quota.name);
  b.Attr(national::kUnit, quota.unit);
  b.Attr(national::kQuantity, quantity, 4);
  b.Attr(national::kPrice, price, 2);
  b.Attr(national::kTotal, quantity * price, 2);
  b.Attr(national::kNormLabor, quota.labour, 2);
  b.Attr(national::kSpecialty, "建筑工程");
  b.Attr(national::kNormIdentity, "0");
  b.Attr(national::kVolume, "建筑工程");
  b.Attr(national::kChapter, quota.fee_table);
  if (quota_index == 1) b.Attr(national::kConversion, "人工×1.1");
  for (const auto& line : quota.consumption) {
    b.Open(national::kLabourMaterialsEquipmentsMachinesElement);
    b.Attr(national::kNumber, line.code);
    b.Attr(national::kQuantity, line.quantity, 3);
    b.Attr(national::kNOCost, "0");
    b.Close();
  }
  // The index selects the detail children as well as the quota: 0 writes the quantity expression,
  // 1 writes the conversion above and a combined quota, and 2 or more a combined quota without a
  // conversion.
  if (quota_index == 0) {
    b.Open(national::kExpressElement);
    b.Attr(national::kOrderNumber, "1");
    b.Attr(national::kExpress, Number(item.quantity, 2) + "/" + Number(quota.unit_factor, 0));
    b.Attr(national::kQuantity, quantity, 4);
    b.Attr(national::kKind, "1");
    b.Close();
  } else {
    b.Open(national::kCombinedNorm);
    b.Attr(national::kNumber, quota.code);
    b.Attr(national::kName, quota.name);
    b.Attr(national::kUnit, quota.unit);
    b.Attr(national::kQuantity, "1");
    b.Attr(national::kNormIdentity, "0");
    b.Close();
  }
  // These are the five parts summed into the price above; a part added to one place has to be
  // added to the other, or the steps no longer add up to the price.
  const std::pair<const char*, double> steps[] = {{"人工费", quota.labour},     {"材料费", quota.material},
                                                  {"机械费", quota.machine},    {"管理费", quota.overhead},
                                                  {"利润", quota.profit}};
  for (const auto& [name, amount] : steps) {
    b.Open(national::kUnitPriceCalculationOfItem);
    b.Attr(national::kName, name);
    b.Attr(national::kTotal, amount, 2);
    b.Close();
  }
  b.Close();
}

struct ItemStyle {
  const char* calc_type = "1";
  const char* major = nullptr;  // Major; null leaves it out
  bool two_line_work_content = false;
};

void WriteWorkElement(SampleBuilder& b, const BillItem& item, const ItemStyle& style, int quotas) {
  const CatalogItem& p = *item.pattern;
  b.Open(national::kWorkElement);
  b.Attr(national::kNumber, item.code);
  b.Attr(national::kName, FirstLine(p.name));
  b.Attr(national::kUnit, p.unit);
  b.Attr(national::kQuantity, item.quantity, 2);
  if (style.major) b.Attr(national::kMajor, style.major);
  b.Attr(national::kWorkContent, style.two_line_work_content ? "土方开挖\r\n场内运输" : "综合施工");
  b.Attr(national::kPrice, item.unit_price, 2);
  b.Attr(national::kRate, "12.50");
  b.Attr(national::kTotal, item.total, 2);
  b.Attr(national::kCalcType, style.calc_type);
  b.Attr(national::kSpecialty, "建筑工程");
  b.Attr(national::kListingIdentity, "0");
  b.Attr(national::kRemark, "");
  // The name and the features, one per line: the lines after the first become description rows.
  b.Attr(national::kAttr, p.name);
  WriteBasicCost(b, p, item.quantity);
  b.Open(national::kExpressElement);
  b.Attr(national::kOrderNumber, "1");
  b.Attr(national::kExpress, Number(item.quantity, 2));
  b.Attr(national::kQuantity, item.quantity, 2);
  b.Attr(national::kKind, "1");
  b.Attr(national::kRemark, "按图示尺寸");
  b.Close();
  b.Open(national::kWorkContent);
  b.Attr(national::kName, "清理场地");
  b.Close();
  b.Open(national::kPriceAnalysis);
  b.Open(national::kOriginalPriceItem);
  PriceAmounts(b, p, 1.0);
  b.Close();
  b.Open(national::kPriceItem);
  PriceAmounts(b, p, 1.0);
  b.Close();
  // The analysis rests on the first quota alone, even when the item has more. Consumption is
  // divided by the unit factor to bring it to one bill unit: 12 under a factor of 100 becomes
  // 0.12.
  if (quotas > 0) {
    const CatalogQuota& quota = QuotaOf(item, 0);
    for (const auto& line : quota.consumption) {
      b.Open(national::kLabourMaterialsEquipmentsMachinesElement);
      b.Attr(national::kNumber, line.code);
      b.Attr(national::kQuantity, line.quantity / quota.unit_factor, 4);
      b.Close();
    }
    b.Open(national::kNormItem);
    b.Attr(national::kNumber, quota.code);
    b.Attr(national::kName, quota.name);
    b.Attr(national::kUnit, quota.unit);
    b.Attr(national::kQuantity, 1.0 / quota.unit_factor, 4);
    b.Open(national::kPriceItem);
    PriceAmounts(b, p, 1.0);
    b.Close();
    b.Close();
  }
  b.Close();
  for (int q = 0; q < quotas; ++q) WriteQuota(b, item, QuotaOf(item, q), q);
  b.Close();
}

// Varies the bill items by position: each run of four goes through the four forms of Major, so
// that indexes 2, 6 and so on lack the attribute. Only item 0 of a unit has work content of two
// lines.
ItemStyle BoqStyle(int item_index) {
  static constexpr const char* kMajor[] = {"true", "false", nullptr, "1"};
  ItemStyle style;
  style.major = kMajor[item_index % 4];
  style.two_line_work_content = item_index == 0;
  return style;
}

// Leaves the element open so that the caller can add children to it; the caller must close it.
void OpenDivision(SampleBuilder& b, std::string_view number, std::string_view name, double total) {
  b.Open(national::kDivisionalWorks);
  b.Attr(national::kNumber, number);
  b.Attr(national::kName, name);
  b.Attr(national::kAttr, std::string(name) + "分部说明");
  b.Attr(national::kTotal, total, 2);
}

// A division's SummaryOfBasicCost: the amounts of its items [from, to).
void WriteDivisionCost(SampleBuilder& b, const NationalUnit& unit, int from, int to) {
  double labour = 0, material = 0, machine = 0;
  // The items are made anew here, in ItemsTotal and when they are written, so the figures agree
  // only while MakeBoqItem returns the same item for the same two indexes.
  for (int i = from; i < to; ++i) {
    const BillItem item = MakeBoqItem(unit.index, i);
    labour += item.pattern->labour * item.quantity;
    material += item.pattern->material * item.quantity;
    machine += item.pattern->machine * item.quantity;
  }
  b.Open(national::kSummaryOfBasicCost);
  b.Attr(national::kLabor, labour, 2);
  b.Attr(national::kMaterial, material, 2);
  b.Attr(national::kMachine, machine, 2);
  b.Close();
}

double ItemsTotal(const NationalUnit& unit, int from, int to) {
  double total = 0;
  for (int i = from; i < to; ++i) total += MakeBoqItem(unit.index, i).total;
  return total;
}

}  // namespace

void WriteNationalBills(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options) {
  const int items = options.items_per_unit;
  // Up to 12 items go into divisions of three, more into divisions of fifty: 12 items give four
  // divisions, 13 give one.
  const int per_division = items <= 12 ? 3 : 50;
  b.Open(national::kDivisionalAndElementalWorks);
  // A cost split of the whole section, which a loader passes over.
  b.Open(national::kSummaryOfBasicCost);
  b.Attr(national::kLabor, unit.cost.labour, 2);
  b.Close();
  for (int from = 0, ordinal = 0; from < items; from += per_division, ++ordinal) {
    const int to = std::min(items, from + per_division);
    char number[16];
    // The remainder keeps the running part within 1 to 100, so the number has at most five digits
    // and fits the buffer.
    std::snprintf(number, sizeof number, "01%02d", ordinal % 100 + 1);
    OpenDivision(b, number, MakeBoqItem(unit.index, from).pattern->division, ItemsTotal(unit, from, to));
    WriteDivisionCost(b, unit, from, to);
    // The first division holds its later items in a nested division, and a quota of its own.
    const int direct = ordinal == 0 && to - from > 1 ? (to - from + 1) / 2 : to - from;
    // In the first division the larger half of the items stands directly in it: with three items,
    // 0 and 1 are direct and 2 goes into the nested division 010101. The total and the cost split
    // written above cover both groups.
    for (int i = from; i < from + direct; ++i)
      WriteWorkElement(b, MakeBoqItem(unit.index, i), BoqStyle(i), options.quotas_per_item);
    if (from + direct < to) {
      OpenDivision(b, std::string(number) + "01", "其他分项", ItemsTotal(unit, from + direct, to));
      for (int i = from + direct; i < to; ++i)
        WriteWorkElement(b, MakeBoqItem(unit.index, i), BoqStyle(i), options.quotas_per_item);
      b.Close();
    }
    // Index 2 makes WriteQuota pass over the forms reserved for the first and second quota. The
    // quantity comes from the division's first item, and the quota's amount is not added to the
    // division total. It is written after the nested division closes, so it belongs to the outer
    // one.
    if (ordinal == 0 && options.quotas_per_item > 0) {
      const BillItem item = MakeBoqItem(unit.index, from);
      WriteQuota(b, item, QuotaOf(item, 0), 2);
    }
    b.Close();
  }
  b.Close();
}

// The organisational measures of a unit: name, code, rate and CalcType (3 and 03 move when
// loaded; 2 stays).
struct OrganisationalMeasure {
  const char* number;
  const char* name;
  double rate;
  const char* calc_type;
};
constexpr OrganisationalMeasure kOrganisationalMeasures[] = {
    {"041109001001", "安全文明施工费", kNationalSafetyRate, "3"},
    {"041109002001", "临时设施费", kNationalTempRate, "03"},
    {"041109003001", "夜间施工增加费", 0.0, "2"},
};

void WriteNationalMeasures(SampleBuilder& b, const NationalUnit& unit, const NationalSampleOptions& options) {
  b.Open(national::kPreliminaries);
  double unit_priced = 0;
  // The sum is an attribute of the division, so the measures are made once for it and again in the
  // loop below; both loops must cover the same three indexes.
  for (int i = 0; i < 3; ++i) unit_priced += MakeMeasureItem(unit.index, i).total;
  OpenDivision(b, "02", "单价措施项目", unit_priced);
  for (int i = 0; i < 3; ++i) {
    ItemStyle style;
    style.major = i == 0 ? "true" : nullptr;
    WriteWorkElement(b, MakeMeasureItem(unit.index, i), style, options.quotas_per_item);
  }
  b.Close();
  OpenDivision(b, "03", "施工组织措施项目", unit.cost.other_measures);
  for (const auto& measure : kOrganisationalMeasures) {
    // With bills of 1000000 the three rows come to 73600, 21000 and 0. The division's total above
    // is taken from the unit's cost instead, and matches the rows when that figure came from
    // NationalOtherMeasuresTotal with the same bills.
    const double total = Round2(unit.cost.boq * measure.rate / 100.0);
    b.Open(national::kWorkElement);
    b.Attr(national::kNumber, measure.number);
    b.Attr(national::kName, measure.name);
    b.Attr(national::kUnit, "项");
    b.Attr(national::kQuantity, "1");
    b.Attr(national::kQtyFormula, "FBFXHJ");
    b.Attr(national::kPrice, total, 2);
    b.Attr(national::kRate, measure.rate, 2);
    b.Attr(national::kTotal, total, 2);
    b.Attr(national::kCalcType, measure.calc_type);
    b.Attr(national::kSpecialty, "建筑工程");
    b.Attr(national::kRemark, "按分部分项工程费计取");
    b.Attr(national::kAttr, measure.name);
    b.Close();
  }
  b.Close();
  b.Close();
}

// Rounds each measure before adding, as the rows of WriteNationalMeasures do. For bills of 104 the
// rows are 7.65, 2.18 and 0, together 9.83; rounding only the sum would give 9.84.
double NationalOtherMeasuresTotal(double boq) {
  double total = 0;
  for (const auto& measure : kOrganisationalMeasures) total += Round2(boq * measure.rate / 100.0);
  return total;
}

}  // namespace hostgen
