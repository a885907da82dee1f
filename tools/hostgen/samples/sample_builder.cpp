/*
 * Derives the items and totals of a sample unit from catalog patterns and the options, and passes
 * attributes to the XML writer once the options' rules have been applied. An item depends only on
 * its unit and item index, so sections and totals can each rebuild it and get the same figures.
 * MakeUnitContext has to run before the section writers, which take their shared amounts from its
 * result. Amounts are rounded line by line before they are added, so that totals match the lines
 * written.
 */
#include "hostgen/samples/sample_builder.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "common/text_helpers.h"
#include "hostgen/common/hostgen_error.h"
#include "hostgen/install/mapping_file.h"

namespace hostgen {

std::string Number(double value, int decimals) {
  char buffer[64];
  // Rounds the exact binary value, so 2.675 with two decimals prints as 2.67; amounts are expected
  // to come through Round2 first. A number too long for the buffer is written as "0".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

// Only a reference to the options is kept, so they must outlive the builder.
SampleBuilder::SampleBuilder(std::ostream& out, const SampleOptions& options)
    : writer_(out), options_(options) {}

bool SampleBuilder::Writes(UnitSection section) const {
  return std::find(options_.sections.begin(), options_.sections.end(), section) != options_.sections.end();
}

void SampleBuilder::Attr(std::string_view name, std::string_view value) {
  for (const auto& rule : options_.attribute_rules) {
    // The first rule matching both attribute and open element decides, and later ones are ignored.
    // A rule without a value drops the attribute.
    if (rule.attribute != name || rule.element != writer_.CurrentElement()) continue;
    if (rule.value) writer_.Attribute(name, *rule.value);
    return;
  }
  writer_.Attribute(name, value);
}

double Round2(double value) { return RoundHalfUp(value, 2); }

double StatutoryFee(double base, double rate) { return Round2(base * rate / 100.0); }

namespace {

// The provisional price is not part of the sum; WriteBillItem writes it separately.
double UnitPrice(const CatalogItem& item) {
  return item.labour + item.material + item.machine + item.main_material + item.equipment + item.overhead +
         item.profit;
}

// Cycles through the patterns and raises the sequence after each round: with 4 patterns, index 9
// takes pattern 1 with sequence 003. The quantity factor runs from 1.0 to 1.4. The item points
// into patterns, which must be non-empty and outlive it.
BillItem MakeItem(const std::vector<CatalogItem>& patterns, int unit_index, int item_index) {
  const CatalogItem& pattern = patterns[item_index % patterns.size()];
  char sequence[16];
  std::snprintf(sequence, sizeof sequence, "%03d", item_index / static_cast<int>(patterns.size()) + 1);
  double quantity = Round2(pattern.base_quantity * (1.0 + ((item_index + unit_index) % 5) * 0.1));
  // A quantity has no more decimals than the installation allows for its unit (a count of 台 is whole).
  if (const auto decimals = QuantityDecimalsOf(pattern.unit); decimals && *decimals < 2) {
    const double scale = std::pow(10.0, *decimals);
    // The lower bound keeps a small quantity from rounding to 0: with no decimals allowed, 0.3
    // becomes 1.
    quantity = std::max(1.0 / scale, std::round(quantity * scale) / scale);
  }
  double unit_price = Round2(UnitPrice(pattern));
  return {&pattern, std::string(pattern.code_prefix) + sequence, quantity, unit_price,
          Round2(quantity * unit_price)};
}

}  // namespace

BillItem MakeBoqItem(int unit_index, int item_index) { return MakeItem(BoqItems(), unit_index, item_index); }
BillItem MakeMeasureItem(int unit_index, int item_index) {
  return MakeItem(MeasureItems(), unit_index, item_index);
}

UnitContext MakeUnitContext(const SampleOptions& options, int unit_index) {
  static constexpr const char* kUnitKinds[] = {"建筑工程", "装饰装修工程"};
  UnitContext unit;
  // At least 1, because the next lines divide by it.
  const int per_single = std::max(1, options.units_per_single_item);
  unit.index = unit_index;
  unit.single_item = unit_index / per_single + 1;
  unit.position = unit_index % per_single + 1;
  unit.name = std::to_string(unit.single_item) + "#教学楼" + kUnitKinds[(unit.position - 1) % 2];
  // The two kinds repeat from the third place on, so the place is appended to keep names distinct.
  if (unit.position > 2) unit.name += std::to_string(unit.position);
  const std::string_view rule =
      options.quota_rules.empty() ? kQuotaRuleName
                                  : std::string_view(options.quota_rules[unit_index % options.quota_rules.size()]);
  unit.quota_standard = FindQuotaStandard(rule);
  if (unit.quota_standard == nullptr) throw HostgenError("no quota standard " + std::string(rule));
  unit.demolition = rule.find("拆除") != std::string_view::npos;
  unit.simple_tax = options.tax_method == TaxMethod::kSimple || unit.demolition;

  // 暂估合价: the provisional materials (supplier 1) of the unit's resource summary, as priced there.
  for (const auto& resource : Resources())
    if (resource.supplier == "1") unit.provisional_total += Round2(resource.total_quantity * resource.market_price);
  for (int i = 0; i < options.items_per_unit; ++i) {
    BillItem item = MakeBoqItem(unit_index, i);
    unit.boq_total += item.total;
    // Already included in boq_total, so the subtotal does not add it again.
    if (options.items_per_unit >= 2 && i == options.items_per_unit - 1) unit.pre_tax_total = item.total;
  }
  for (int i = 0; i < static_cast<int>(MeasureItems().size()); ++i)
    unit.measure_items_total += MakeMeasureItem(unit_index, i).total;
  // Shown as a nested line of the fee summary and not added to the subtotal.
  unit.safety_fee = LumpSumAmount(unit.boq_total, kSafetyRate);
  // The lump-sum measures of the first fee standard on 分部分项; the others' base is 0.
  unit.lump_sum_total = LumpSumsOfStandard(unit.boq_total);
  unit.day_work_total = DayWorkTotal();
  unit.other_items_total = kProvisionalSum + kSpecialtyProvisional + unit.day_work_total +
                           Round2(kSpecialtyProvisional * kAttendanceRate / 100.0);
  double subtotal = unit.boq_total + unit.measure_items_total + unit.lump_sum_total + unit.other_items_total;
  // Each statutory fee as its fee-summary line states it (StatutoryFee).
  unit.labour_insurance = StatutoryFee(subtotal, kSocialInsuranceParts[0].rate);
  for (const auto& fee : kSocialInsuranceParts) unit.statutory_fees += StatutoryFee(subtotal, fee.rate);
  for (const auto& fee : {kHousingFund, kSewageFee}) unit.statutory_fees += StatutoryFee(subtotal, fee.rate);
  // The 0.09 must match kSampleTaxRate in sample_fees.cpp, which is written beside this amount.
  unit.vat = Round2((subtotal + unit.statutory_fees) * 0.09);
  unit.total = Round2(subtotal + unit.statutory_fees + unit.vat);
  return unit;
}

}  // namespace hostgen
