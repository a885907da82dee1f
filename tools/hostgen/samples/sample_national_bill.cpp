// DivisionalAndElementalWorks and Preliminaries of a national sample unit: nested divisions, bill
// items with every kind of detail child, quotas, and the measures of which the organisational ones
// (named 施工组织措施项目, or with CalcType 3) move to the lump-sum measures when loaded.
#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

#include "hostgen/samples/sample_national_sections.h"

namespace hostgen {

namespace {

const CatalogQuota& QuotaOf(const BillItem& item, int quota_index) {
  const auto& codes = item.pattern->quotas;
  return *FindQuota(codes[quota_index % codes.size()]);
}

// The first line of a catalog name; the lines after it are the item's features.
std::string_view FirstLine(std::string_view name) { return name.substr(0, name.find_first_of("\r\n")); }

// The nine amounts of a price line (Appraisal has no place there).
void PriceAmounts(SampleBuilder& b, const CatalogItem& p, double factor) {
  b.Attr("Labor", p.labour * factor, 2);
  b.Attr("Material", p.material * factor, 2);
  b.Attr("MainMaterialEquipment", (p.main_material + p.equipment) * factor, 2);
  b.Attr("Machine", p.machine * factor, 2);
  b.Attr("Overhead", p.overhead * factor, 2);
  b.Attr("RiskRate", "0.00");
  b.Attr("StatutoryFees", "0.00");
  b.Attr("Tax", "0.00");
  b.Attr("Profit", p.profit * factor, 2);
}

void WriteBasicCost(SampleBuilder& b, const CatalogItem& p, double quantity) {
  b.Open("SummaryOfBasicCost");
  PriceAmounts(b, p, quantity);
  b.Attr("Appraisal", p.provisional * quantity, 2);
  b.Close();
}

void WriteQuota(SampleBuilder& b, const BillItem& item, const CatalogQuota& quota, int quota_index) {
  const double quantity = item.quantity / quota.unit_factor;
  const double price = Round2(quota.labour + quota.material + quota.machine + quota.overhead + quota.profit);
  b.Open("Norm");
  b.Attr("Number", quota.code);
  b.Attr("Name", quota.name);
  b.Attr("Unit", quota.unit);
  b.Attr("Quantity", quantity, 4);
  b.Attr("Price", price, 2);
  b.Attr("Total", quantity * price, 2);
  b.Attr("NormLabor", quota.labour, 2);
  b.Attr("Specialty", "建筑工程");
  b.Attr("NormIdentity", "0");
  b.Attr("Volume", "建筑工程");
  b.Attr("Chapter", quota.fee_table);
  if (quota_index == 1) b.Attr("Conversion", "人工×1.1");
  for (const auto& line : quota.consumption) {
    b.Open("LabourMaterialsEquipmentsMachinesElement");
    b.Attr("Number", line.code);
    b.Attr("Quantity", line.quantity, 3);
    b.Attr("NOCost", "0");
    b.Close();
  }
  if (quota_index == 0) {
    b.Open("ExpressElement");
    b.Attr("OrderNumber", "1");
    b.Attr("Express", Number(item.quantity, 2) + "/" + Number(quota.unit_factor, 0));
    b.Attr("Quantity", quantity, 4);
    b.Attr("Kind", "1");
    b.Close();
  } else {
    b.Open("CombinedNorm");
    b.Attr("Number", quota.code);
    b.Attr("Name", quota.name);
    b.Attr("Unit", quota.unit);
    b.Attr("Quantity", "1");
    b.Attr("NormIdentity", "0");
    b.Close();
  }
  const std::pair<const char*, double> steps[] = {{"人工费", quota.labour},     {"材料费", quota.material},
                                                  {"机械费", quota.machine},    {"管理费", quota.overhead},
                                                  {"利润", quota.profit}};
  for (const auto& [name, amount] : steps) {
    b.Open("UnitPriceCalculationOfItem");
    b.Attr("Name", name);
    b.Attr("Total", amount, 2);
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
  b.Open("WorkElement");
  b.Attr("Number", item.code);
  b.Attr("Name", FirstLine(p.name));
  b.Attr("Unit", p.unit);
  b.Attr("Quantity", item.quantity, 2);
  if (style.major) b.Attr("Major", style.major);
  b.Attr("WorkContent", style.two_line_work_content ? "土方开挖\r\n场内运输" : "综合施工");
  b.Attr("Price", item.unit_price, 2);
  b.Attr("Rate", "12.50");
  b.Attr("Total", item.total, 2);
  b.Attr("CalcType", style.calc_type);
  b.Attr("Specialty", "建筑工程");
  b.Attr("ListingIdentity", "0");
  b.Attr("Remark", "");
  // The name and the features, one per line: the lines after the first become description rows.
  b.Attr("Attr", p.name);
  WriteBasicCost(b, p, item.quantity);
  b.Open("ExpressElement");
  b.Attr("OrderNumber", "1");
  b.Attr("Express", Number(item.quantity, 2));
  b.Attr("Quantity", item.quantity, 2);
  b.Attr("Kind", "1");
  b.Attr("Remark", "按图示尺寸");
  b.Close();
  b.Open("WorkContent");
  b.Attr("Name", "清理场地");
  b.Close();
  b.Open("PriceAnalysis");
  b.Open("OriginalPriceItem");
  PriceAmounts(b, p, 1.0);
  b.Close();
  b.Open("PriceItem");
  PriceAmounts(b, p, 1.0);
  b.Close();
  if (quotas > 0) {
    const CatalogQuota& quota = QuotaOf(item, 0);
    for (const auto& line : quota.consumption) {
      b.Open("LabourMaterialsEquipmentsMachinesElement");
      b.Attr("Number", line.code);
      b.Attr("Quantity", line.quantity / quota.unit_factor, 4);
      b.Close();
    }
    b.Open("NormItem");
    b.Attr("Number", quota.code);
    b.Attr("Name", quota.name);
    b.Attr("Unit", quota.unit);
    b.Attr("Quantity", 1.0 / quota.unit_factor, 4);
    b.Open("PriceItem");
    PriceAmounts(b, p, 1.0);
    b.Close();
    b.Close();
  }
  b.Close();
  for (int q = 0; q < quotas; ++q) WriteQuota(b, item, QuotaOf(item, q), q);
  b.Close();
}

ItemStyle BoqStyle(int item_index) {
  static constexpr const char* kMajor[] = {"true", "false", nullptr, "1"};
  ItemStyle style;
  style.major = kMajor[item_index % 4];
  style.two_line_work_content = item_index == 0;
  return style;
}

void OpenDivision(SampleBuilder& b, std::string_view number, std::string_view name, double total) {
  b.Open("DivisionalWorks");
  b.Attr("Number", number);
  b.Attr("Name", name);
  b.Attr("Attr", std::string(name) + "分部说明");
  b.Attr("Total", total, 2);
}

// A division's SummaryOfBasicCost: the amounts of its items [from, to).
void WriteDivisionCost(SampleBuilder& b, const NationalUnit& unit, int from, int to) {
  double labour = 0, material = 0, machine = 0;
  for (int i = from; i < to; ++i) {
    const BillItem item = MakeBoqItem(unit.index, i);
    labour += item.pattern->labour * item.quantity;
    material += item.pattern->material * item.quantity;
    machine += item.pattern->machine * item.quantity;
  }
  b.Open("SummaryOfBasicCost");
  b.Attr("Labor", labour, 2);
  b.Attr("Material", material, 2);
  b.Attr("Machine", machine, 2);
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
  const int per_division = items <= 12 ? 3 : 50;
  b.Open("DivisionalAndElementalWorks");
  // A cost split of the whole section, which a loader passes over.
  b.Open("SummaryOfBasicCost");
  b.Attr("Labor", unit.cost.labour, 2);
  b.Close();
  for (int from = 0, ordinal = 0; from < items; from += per_division, ++ordinal) {
    const int to = std::min(items, from + per_division);
    char number[16];
    std::snprintf(number, sizeof number, "01%02d", ordinal % 100 + 1);
    OpenDivision(b, number, MakeBoqItem(unit.index, from).pattern->division, ItemsTotal(unit, from, to));
    WriteDivisionCost(b, unit, from, to);
    // The first division holds its later items in a nested division, and a quota of its own.
    const int direct = ordinal == 0 && to - from > 1 ? (to - from + 1) / 2 : to - from;
    for (int i = from; i < from + direct; ++i)
      WriteWorkElement(b, MakeBoqItem(unit.index, i), BoqStyle(i), options.quotas_per_item);
    if (from + direct < to) {
      OpenDivision(b, std::string(number) + "01", "其他分项", ItemsTotal(unit, from + direct, to));
      for (int i = from + direct; i < to; ++i)
        WriteWorkElement(b, MakeBoqItem(unit.index, i), BoqStyle(i), options.quotas_per_item);
      b.Close();
    }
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
  b.Open("Preliminaries");
  double unit_priced = 0;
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
    const double total = Round2(unit.cost.boq * measure.rate / 100.0);
    b.Open("WorkElement");
    b.Attr("Number", measure.number);
    b.Attr("Name", measure.name);
    b.Attr("Unit", "项");
    b.Attr("Quantity", "1");
    b.Attr("QtyFormula", "FBFXHJ");
    b.Attr("Price", total, 2);
    b.Attr("Rate", measure.rate, 2);
    b.Attr("Total", total, 2);
    b.Attr("CalcType", measure.calc_type);
    b.Attr("Specialty", "建筑工程");
    b.Attr("Remark", "按分部分项工程费计取");
    b.Attr("Attr", measure.name);
    b.Close();
  }
  b.Close();
  b.Close();
}

double NationalOtherMeasuresTotal(double boq) {
  double total = 0;
  for (const auto& measure : kOrganisationalMeasures) total += Round2(boq * measure.rate / 100.0);
  return total;
}

}  // namespace hostgen
