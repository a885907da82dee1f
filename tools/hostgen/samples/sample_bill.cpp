// 分部分项 and 措施项目 of a sample unit: divisions, bill items with their quotas and resource
// analysis, measure groups and lump-sum measures.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/exchange_format.h"
#include "hostgen/recalc/host_recalc_rows.h"
#include "hostgen/samples/sample_builder.h"

namespace hostgen {

namespace {

namespace bill = exchange_format::bill;
namespace bill_item = exchange_format::bill_item;
namespace measures = exchange_format::measures;

// The price of the resources of one kind (工料类型) that a quota consumes, per quota unit.
double ConsumedPrice(const CatalogQuota& quota, std::string_view kind_code) {
  double price = 0;
  for (const auto& line : quota.consumption) {
    const CatalogResource* resource = FindResource(line.code);
    // A code that the resource catalog does not hold adds nothing, so it lowers the price without
    // stopping the run.
    if (resource && resource->kind_code == kind_code) price += line.quantity * resource->market_price;
  }
  // Rounded once, after the sum: two lines of 0.004 give 0.01, where rounding each line first
  // would give 0.
  return Round2(price);
}

// One consumed resource with supplier "1" is enough; unknown codes and an empty consumption list
// give false. On true, WriteQuota states the quota's main-material price as its provisional price
// as well, otherwise 0.
bool ConsumesProvisional(const CatalogQuota& quota) {
  return std::any_of(quota.consumption.begin(), quota.consumption.end(), [](const Consumption& line) {
    const CatalogResource* resource = FindResource(line.code);
    return resource && resource->supplier == "1";
  });
}

// The item's quota at quota_index, of the unit's quota standard.
const CatalogQuota& QuotaOfItem(const BillItem& item, int quota_index, const CatalogQuotaStandard& standard) {
  // The index wraps around the pattern's codes: with two codes and three quotas per item, the
  // third quota is the first one again. The pattern must list at least one code, and each must be
  // known to FindQuota, because the result is dereferenced at once.
  const auto& codes = item.pattern->quotas;
  return QuotaUnder(standard, *FindQuota(codes[quota_index % codes.size()]));
}

void WriteQuota(SampleBuilder& b, const BillItem& item, const CatalogQuota& quota,
                const CatalogQuotaStandard& standard) {
  // The item's quantity counted in quota units: 250 with a unit factor of 100 becomes 2.5.
  double quantity = item.quantity / quota.unit_factor;
  double main_material = ConsumedPrice(quota, "5");
  double equipment = ConsumedPrice(quota, "6");
  // Main material and equipment are priced from the consumption lines, the other five parts come
  // from the quota itself. The same seven parts are written one by one below, so a new part has to
  // go into both places.
  double unit_price = Round2(quota.labour + quota.material + quota.machine + main_material + equipment +
                             quota.overhead + quota.profit);
  b.Open(bill::kQuota);
  b.Attr(exchange_format::fee_standard::kId, item.pattern->fee_standard_id);
  b.Attr(bill_item::kQuotaLibraryNo, standard.number);
  b.Attr(bill_item::kStandardCode, quota.standard_code);
  b.Attr(bill_item::kCode, quota.code);
  b.Attr(bill_item::kName, quota.name);
  b.Attr(bill_item::kUnit, quota.unit);
  b.Attr(bill_item::kQuantity, quantity, 4);
  b.Attr(bill_item::kUnitPrice, unit_price, 2);
  b.Attr(bill_item::kTotal, quantity * unit_price, 2);
  b.Attr(bill_item::kLabourPrice, quota.labour, 2);
  b.Attr(bill_item::kMaterialPrice, quota.material, 2);
  b.Attr(bill_item::kMachinePrice, quota.machine, 2);
  b.Attr(bill_item::kMainMaterialPrice, main_material, 2);
  b.Attr(bill_item::kEquipmentPrice, equipment, 2);
  b.Attr(bill_item::kOverhead, quota.overhead, 2);
  b.Attr(bill_item::kProfit, quota.profit, 2);
  b.Attr(bill_item::kProvisionalPrice, ConsumesProvisional(quota) ? main_material : 0.0, 2);
  for (const auto& line : quota.consumption) {
    const CatalogResource* resource = FindResource(line.code);
    b.Open(bill::kConsumptionLine);
    b.Attr(bill::kResourceCode, line.code);
    // A resource missing from the catalog is still written here, with supplier 0, whereas
    // WriteAnalysis leaves it out.
    b.Attr(bill::kSupplier, resource && resource->supplier == "1" ? "1" : "0");
    b.Attr(bill::kConsumption, line.quantity, 3);
    b.Close();
  }
  b.Close();
}

// The item's resources summed over its quotas, per unit of the item, in order of first use; then
// one fee line without a code.
void WriteAnalysis(SampleBuilder& b, const BillItem& item, int quotas, const CatalogQuotaStandard& standard) {
  // A vector with a linear search keeps the order of first use, which a map keyed by pointer would
  // lose. Resources are matched by address, so a code must yield the same object at each lookup
  // for its amounts to merge.
  std::vector<std::pair<const CatalogResource*, double>> used;
  for (int q = 0; q < quotas; ++q) {
    const CatalogQuota& quota = QuotaOfItem(item, q, standard);
    double quota_quantity = item.quantity / quota.unit_factor;
    for (const auto& line : quota.consumption) {
      const CatalogResource* resource = FindResource(line.code);
      if (!resource) continue;
      auto it = std::find_if(used.begin(), used.end(), [&](const auto& u) { return u.first == resource; });
      // The item's quantity cancels out and leaves consumption divided by unit factor: 12 per
      // quota unit of 100 gives 0.12 per unit of the item. It still has to be non-zero for the
      // division.
      double amount = line.quantity * quota_quantity / item.quantity;
      if (it == used.end())
        used.emplace_back(resource, amount);
      else
        it->second += amount;
    }
  }
  b.Open(bill::kAnalysis);
  for (const auto& [resource, quantity] : used) {
    b.Open(bill::kAnalysisLine);
    b.Attr(bill::kResourceCode, resource->code);
    b.Attr(bill::kResourceName, resource->name);
    b.Attr(bill::kUnit, resource->unit);
    b.Attr(bill::kQuantity, quantity, 4);
    b.Attr(bill::kPrice, resource->market_price, 2);
    b.Attr(bill::kAmount, quantity * resource->market_price, 2);
    b.Close();
  }
  b.Open(bill::kAnalysisLine);
  b.Attr(bill::kResourceCode, "");
  b.Attr(bill::kResourceName, "其他费用");
  b.Attr(bill::kUnit, "元");
  b.Attr(bill::kQuantity, "1");
  b.Attr(bill::kPrice, item.pattern->overhead, 2);
  b.Attr(bill::kAmount, item.pattern->overhead, 2);
  b.Close();
  b.Close();
}

// Serves both the bill and the measures section. Attributes come before child elements because
// Attr applies to the element just opened. The unit's quota standard must be set, which
// MakeUnitContext ensures by throwing when it finds none.
void WriteBillItem(SampleBuilder& b, const UnitContext& unit, const BillItem& item, bool main_item) {
  const CatalogQuotaStandard& standard = *unit.quota_standard;
  const CatalogItem& p = *item.pattern;
  const int quotas = b.options().quotas_per_item;
  b.Open(bill::kItem);
  b.Attr(bill_item::kCode, item.code);
  b.Attr(bill_item::kName, p.name);
  b.Attr(bill_item::kUnit, p.unit);
  b.Attr(bill_item::kQuantity, item.quantity, 2);
  b.Attr(bill_item::kUnitPrice, item.unit_price, 2);
  b.Attr(bill_item::kTotal, item.total, 2);
  b.Attr(bill_item::kLabourPrice, p.labour, 2);
  b.Attr(bill_item::kMaterialPrice, p.material, 2);
  b.Attr(bill_item::kMachinePrice, p.machine, 2);
  b.Attr(bill_item::kMainMaterialPrice, p.main_material, 2);
  b.Attr(bill_item::kEquipmentPrice, p.equipment, 2);
  b.Attr(bill_item::kOverhead, p.overhead, 2);
  b.Attr(bill_item::kProfit, p.profit, 2);
  b.Attr(bill_item::kProvisionalPrice, p.provisional, 2);
  // The five bases are fixed shares of the pattern's prices: a labour price of 40 gives a labour
  // base of 30.
  b.Attr(bill_item::kLabourBase, p.labour * 0.75, 2);
  b.Attr(bill_item::kMaterialBase, p.material * 0.8, 2);
  b.Attr(bill_item::kMachineBase, p.machine * 0.85, 2);
  b.Attr(bill_item::kMainMaterialBase, p.main_material * 0.85, 2);
  b.Attr(bill_item::kEquipmentBase, p.equipment * 0.9, 2);
  b.Attr(bill_item::kMainItem, main_item ? "true" : "false");
  b.Attr(exchange_format::fee_standard::kId, p.fee_standard_id);
  b.Attr(bill_item::kRemark, "");
  b.Attr(bill_item::kLowestPrice, "");
  b.Attr(bill_item::kHighestPrice, "");
  // With 0 quotas per item, both the quota list and the analysis are left out instead of being
  // written empty.
  if (quotas > 0) {
    b.Open(bill::kQuotas);
    for (int q = 0; q < quotas; ++q) WriteQuota(b, item, QuotaOfItem(item, q, standard), standard);
    b.Close();
  }
  b.Open(bill::kFeatures);
  b.Close();
  // Gets the same quota count as the loop above and picks quotas through the same QuotaOfItem, so
  // the analysis covers exactly the quotas written.
  if (quotas > 0) WriteAnalysis(b, item, quotas, standard);
  b.Close();
}

// Leaves the division open for the caller to fill, so each call needs a matching Close.
void OpenDivision(SampleBuilder& b, const std::string& number, std::string_view name, bool pre_tax) {
  b.Open("分部");
  b.Attr("编号", number);
  b.Attr("名称", name);
  b.Attr("备注", "");
  b.Attr("是否税前项目", pre_tax ? "true" : "false");
}

constexpr std::string_view kSubDivisionNames[] = {"基础部分", "主体部分", "附属部分"};

// Turns ranges of item indexes into nested divisions. Ranges are half-open and split without gaps
// or overlap, so each index is written once and the items add up to the boq_total that
// MakeUnitContext computes from the same indexes. Both members are references and must outlive the
// writer.
struct BoqWriter {
  SampleBuilder& b;
  const UnitContext& unit;

  // Items 0, 3, 6 and so on are flagged as main items.
  void Item(int index) { WriteBillItem(b, unit, MakeBoqItem(unit.index, index), index % 3 == 0); }
  void Items(int from, int to) {
    for (int i = from; i < to; ++i) Item(i);
  }
  // A nested division holding items [from, to); depth 2 nests one level further.
  void Nested(const std::string& parent, int from, int to, int depth) {
    // A fixed suffix is enough because a division gets at most one nested division: 0101 holds
    // 010101, which may hold 01010101.
    std::string number = parent + "01";
    OpenDivision(b, number, kSubDivisionNames[(from + depth) % 3], false);
    // The whole range is handed down, so at depth 2 the outer division holds only the inner one
    // and no items of its own.
    if (depth > 1)
      Nested(number, from, to, depth - 1);
    else
      Items(from, to);
    b.Close();
  }
  // One top-level division, named after its first item. Even ones start with items and end with a nested
  // division (the first one two levels deep); odd ones start with a nested division.
  void Division(int ordinal, int from, int to) {
    char number[16];
    std::snprintf(number, sizeof number, "01%02d", ordinal % 100 + 1);
    OpenDivision(b, number, MakeBoqItem(unit.index, from).pattern->division, false);
    int count = to - from;
    // A single item is placed directly, since either split below would leave the nested division
    // empty.
    if (count == 1) {
      Item(from);
    } else if (ordinal % 2 == 0) {
      // The direct part takes the odd item: of 3 items, 2 are direct and 1 is nested. From 2 items
      // upwards both parts are non-empty.
      int direct = (count + 1) / 2;
      Items(from, from + direct);
      Nested(number, from + direct, to, ordinal == 0 ? 2 : 1);
    } else {
      int nested = count / 2;
      Nested(number, from, from + nested, 1);
      Items(from + nested, to);
    }
    b.Close();
  }
};

}  // namespace

// With two or more items the last one goes into a separate pre-tax division. MakeUnitContext uses
// the same condition and the same last index for pre_tax_total, so the two must change together. A
// single item stays ordinary, and with none the section is empty.
void WriteBoqSection(SampleBuilder& b, const UnitContext& unit) {
  const int items = b.options().items_per_unit;
  const int pre_tax = items >= 2 ? 1 : 0;
  const int ordinary = items - pre_tax;
  // Up to 12 ordinary items make small divisions of 3, so 12 give four divisions; 120 are split
  // into 50, 50 and 20.
  const int per_division = ordinary <= 12 ? 3 : 50;
  BoqWriter writer{b, unit};
  b.Open("分部分项");
  int ordinal = 0;
  for (int from = 0; from < ordinary; from += per_division)
    writer.Division(ordinal++, from, std::min(ordinary, from + per_division));
  if (pre_tax) {
    OpenDivision(b, "", "税前项目", true);
    writer.Item(ordinary);
    b.Close();
  }
  b.Close();
}

namespace {

struct LumpSum {
  std::string number;
  std::string name;
  std::string code;
  double base;
  std::string base_text;  // 计算基础; empty: the attribute is left out
  double rate;
  int category;
};

// The lump-sum measures of a fee standard are the installation's fixed list, named as the exports
// write them, on the given base.
std::vector<LumpSum> StandardLumpSums(double base) {
  std::vector<LumpSum> rows;
  for (const LumpSumLine& line : LumpSumLines()) {
    const std::string number(line.code);
    // An older writer's row: no 计算基础.
    const std::string basis = line.name == "工程定位复测费" ? "" : line.basis == "人工费" ? "RGF" : "FBFXHJ";
    // The base passed in applies to each row; the basis text is only written out and does not
    // alter the amount.
    rows.push_back({number, std::string(line.name), "QTCS" + number, base, basis, line.rate, line.category});
  }
  return rows;
}

void WriteLumpSum(SampleBuilder& b, const LumpSum& measure) {
  b.Open(measures::kLumpSum);
  b.Attr(measures::kSeq, measure.number);
  b.Attr(measures::kName, measure.name);
  b.Attr(measures::kUnit, "项");
  b.Attr(measures::kFeeCode, measure.code);
  b.Attr(measures::kBase, measure.base, 2);
  if (!measure.base_text.empty()) b.Attr(measures::kBasis, measure.base_text);
  b.Attr(measures::kRate, measure.rate, 2);
  // Uses the same function as LumpSumsOfStandard, so the written amounts add up to the unit's
  // lump_sum_total.
  b.Attr(measures::kAmount, LumpSumAmount(measure.base, measure.rate), 2);
  b.Attr(measures::kCategory, std::to_string(measure.category));
  b.Attr(measures::kRemark, "");
  b.Close();
}

// Leaves the group open for its items; the caller closes it and passes an amount equal to the
// total of the items it puts inside.
void OpenMeasureGroup(SampleBuilder& b, const char* number, const char* name, double amount) {
  b.Open(measures::kItemGroup);
  b.Attr(measures::kSeq, number);
  b.Attr(measures::kName, name);
  b.Attr(measures::kUnit, "项");
  b.Attr(measures::kFeeCode, std::string("DJCS") + number);
  b.Attr(measures::kBase, "");
  b.Attr(measures::kRate, "");
  b.Attr(measures::kAmount, amount, 2);
  b.Attr(measures::kRemark, "");
}

}  // namespace

// Writes measure items 0, 1 and 2, while MakeUnitContext totals one item per pattern in
// MeasureItems(). A fourth pattern would therefore count in measure_items_total without appearing
// here.
void WriteMeasuresSection(SampleBuilder& b, const UnitContext& unit) {
  const double boq = unit.boq_total;
  b.Open(exchange_format::section::kMeasures);
  // The unit as a whole: no unit-price measures; the lump sums of the fee standards (only the first
  // one's base is not 0).
  b.Open(measures::kGroup);
  b.Attr(exchange_format::fee_standard::kId, "0");
  b.Open(measures::kUnitPricePart);
  b.Close();
  b.Open(measures::kLumpSumPart);
  // These rows repeat those of the first fee standard below with the same amounts; lump_sum_total
  // counts them once.
  for (const LumpSum& measure : StandardLumpSums(boq)) WriteLumpSum(b, measure);
  b.Close();
  b.Close();
  for (const auto& standard : FeeStandards()) {
    const bool first = standard.id == FeeStandards().front().id;
    b.Open(measures::kGroup);
    b.Attr(exchange_format::fee_standard::kId, standard.id);
    b.Open(measures::kUnitPricePart);
    if (first) {
      // Two groups of one item each.
      BillItem scaffolding = MakeMeasureItem(unit.index, 0);
      OpenMeasureGroup(b, "1", "脚手架工程", scaffolding.total);
      WriteBillItem(b, unit, scaffolding, true);
      b.Close();
      BillItem formwork = MakeMeasureItem(unit.index, 1);
      OpenMeasureGroup(b, "2", "混凝土模板及支架", formwork.total);
      WriteBillItem(b, unit, formwork, false);
      b.Close();
    }
    // An item placed directly under the part of its own fee standard.
    const BillItem machinery = MakeMeasureItem(unit.index, 2);
    // The item's fee standard must be one of those looped over, otherwise it is totalled for the
    // unit but not written.
    if (machinery.pattern->fee_standard_id == standard.id) WriteBillItem(b, unit, machinery, true);
    b.Close();
    b.Open(measures::kLumpSumPart);
    // The other standards still list each measure, with base and amount 0.
    for (const LumpSum& measure : StandardLumpSums(first ? boq : 0.0)) WriteLumpSum(b, measure);
    b.Close();
    b.Close();
  }
  b.Close();
}

// The base is rounded before it is multiplied: 1000.004 at 7.36 is taken as 1000.00 and gives
// 73.60. Keep the factor 0.01, as dividing by 100 can differ in the last binary digit and tip a
// half cent.
double LumpSumAmount(double base, double rate) { return Round2(Round2(base) * rate * 0.01); }

// Adds amounts that are already rounded, as a reader summing the written rows would; rounding only
// the final sum could differ by cents.
double LumpSumsOfStandard(double base) {
  double total = 0;
  for (const LumpSum& measure : StandardLumpSums(base)) total += LumpSumAmount(measure.base, measure.rate);
  return total;
}

}  // namespace hostgen
