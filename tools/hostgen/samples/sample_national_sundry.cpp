// Sundry of a national sample unit: provisional sums, provisional material, specialty provisional
// prices, day work and the main contractor's attendance, each with groups and items.
#include <string>

#include "common/exchange_format_national.h"
#include "hostgen/samples/sample_national_sections.h"

namespace national = exchange_format::national;

namespace hostgen {

namespace {

struct DayWorkItem {
  const char* group;
  const char* number;
  const char* name;
  const char* unit;
  double quantity;
  double price;
};
// Rows of one group must stand together: WriteDayWork opens a group element each time the group
// changes, so a split group would appear twice, each time with its full total.
constexpr DayWorkItem kDayWork[] = {
    {"人工", "1", "普工", "工日", 10, 120.00},
    {"人工", "2", "技工", "工日", 5, 165.00},
    {"材料", "1", "中砂", "m3", 10, 110.00},
    {"机械", "1", "载重汽车 6t", "台班", 2, 466.00},
};

void WriteProvisionalSums(SampleBuilder& b) {
  b.Open(national::kProvisionalSums);
  b.Attr(national::kCode, "1");
  b.Attr(national::kName, "暂列金额");
  b.Attr(national::kTotal, kNationalProvisionalSums, 2);
  b.Attr(national::kRemark, "");
  // The amounts from here on are literals that add up to kNationalProvisionalSums: 20000 and 10000
  // make the group's 30000, and the item after the group brings 20000 more, 50000 in all. A change
  // to the constant needs a change to them.
  b.Open(national::kProvisionalSumsGroup);
  b.Attr(national::kName, "设计变更预留金");
  b.Attr(national::kUnit, "元");
  b.Attr(national::kTotal, "30000.00");
  b.Attr(national::kKind, "1");
  b.Open(national::kProvisionalSumsItem);
  b.Attr(national::kName, "结构变更");
  b.Attr(national::kUnit, "项");
  b.Attr(national::kQuantity, "1");
  b.Attr(national::kTotal, "20000.00");
  b.Close();
  b.Open(national::kProvisionalSumsItem);
  b.Attr(national::kName, "装修变更");
  b.Attr(national::kUnit, "项");
  b.Attr(national::kQuantity, "1");
  b.Attr(national::kPrice, "10000.00");
  b.Attr(national::kTotal, "10000.00");
  b.Close();
  b.Close();
  // This item stands directly in the section, beside the group instead of inside one.
  b.Open(national::kProvisionalSumsItem);
  b.Attr(national::kName, "政策性调整预留金");
  b.Attr(national::kUnit, "项");
  b.Attr(national::kTotal, "20000.00");
  b.Attr(national::kKind, "1");
  b.Close();
  b.Close();
}

void WriteProvisionalMaterial(SampleBuilder& b) {
  b.Open(national::kProvisionalMaterial);
  b.Attr(national::kCode, "2");
  b.Attr(national::kName, "暂估价材料");
  // The catalog is walked twice, first for the total and then for the rows, because the total is
  // an attribute of the element that holds the rows. Both loops must use the same supplier test.
  double total = 0;
  for (const auto& resource : Resources())
    if (resource.supplier == "1") total += resource.total_quantity * resource.market_price;
  b.Attr(national::kProvisionalTotal, total, 2);
  for (const auto& resource : Resources()) {
    if (resource.supplier != "1") continue;
    b.Open(national::kProvisionalMaterialItem);
    b.Attr(national::kNumber, resource.code);
    b.Attr(national::kName, resource.name);
    b.Attr(national::kSpecification, "");
    b.Attr(national::kUnit, resource.unit);
    b.Attr(national::kProvisionalQuantity, resource.total_quantity, 3);
    b.Attr(national::kProvisionalPrice, resource.market_price, 2);
    b.Attr(national::kProvisionalTotal, resource.total_quantity * resource.market_price, 2);
    b.Attr(national::kRemark, "用于主体结构");
    b.Close();
  }
  b.Close();
}

void WriteSpecialtyProvisionalPrice(SampleBuilder& b) {
  b.Open(national::kSpecialtyProvisionalPrice);
  b.Attr(national::kCode, "3");
  b.Attr(national::kName, "专业工程暂估价");
  // One item of quantity 1 carries the whole sum, so the section, the group and the item show the
  // same 80000.
  b.Attr(national::kProvisionalTotal, kNationalSpecialty, 2);
  b.Open(national::kSpecialtyProvisionalPriceGroup);
  b.Attr(national::kName, "幕墙工程");
  b.Attr(national::kContent, "外立面");
  b.Attr(national::kUnit, "元");
  b.Attr(national::kProvisionalTotal, kNationalSpecialty, 2);
  b.Attr(national::kKind, "2");
  b.Open(national::kSpecialtyProvisionalPriceItem);
  b.Attr(national::kName, "玻璃幕墙工程");
  b.Attr(national::kContent, "制作、运输、安装");
  b.Attr(national::kUnit, "项");
  b.Attr(national::kQuantity, "1");
  b.Attr(national::kPrice, kNationalSpecialty, 2);
  b.Attr(national::kProvisionalTotal, kNationalSpecialty, 2);
  b.Attr(national::kKind, "2");
  b.Close();
  b.Close();
  b.Close();
}

// Day work without Code: its top row keeps the number "0".
void WriteDayWork(SampleBuilder& b) {
  b.Open(national::kDayWorkRate);
  b.Attr(national::kName, "计日工");
  b.Attr(national::kUnit, "元");
  b.Attr(national::kProvisionalTotal, NationalDayWorkTotal(), 2);
  b.Attr(national::kTotal, NationalDayWorkTotal(), 2);
  // An empty string means that no group is open yet, so group names in the table must not be
  // empty.
  std::string open_group;
  for (const auto& item : kDayWork) {
    if (open_group != item.group) {
      if (!open_group.empty()) b.Close();
      open_group = item.group;
      double total = 0;
      // The group's total is written ahead of its items, so the whole table is searched for rows
      // of that group. For 人工 this gives 10 * 120 + 5 * 165 = 2025.
      for (const auto& other : kDayWork)
        if (open_group == other.group) total += other.quantity * other.price;
      b.Open(national::kDayWorkRateGroup);
      b.Attr(national::kName, item.group);
      b.Attr(national::kTotal, total, 2);
    }
    b.Open(national::kDayWorkRateItem);
    b.Attr(national::kNumber, item.number);
    b.Attr(national::kName, item.name);
    b.Attr(national::kUnit, item.unit);
    b.Attr(national::kProvisionalQuantity, item.quantity, 2);
    b.Attr(national::kQuantity, item.quantity, 2);
    b.Attr(national::kPrice, item.price, 2);
    b.Attr(national::kProvisionalTotal, item.quantity * item.price, 2);
    b.Attr(national::kTotal, item.quantity * item.price, 2);
    b.Close();
  }
  // The last group has no successor whose start would close it. The test covers a table without
  // rows, where no group was opened.
  if (!open_group.empty()) b.Close();
  b.Close();
}

void WriteMainContractorAttendance(SampleBuilder& b) {
  b.Open(national::kMainContractorAttendance);
  b.Attr(national::kCode, "5");
  b.Attr(national::kName, "总承包服务费");
  b.Attr(national::kTotal, kNationalAttendance, 2);
  b.Attr(national::kKind, "1");
  b.Open(national::kMainContractorAttendanceGroup);
  b.Attr(national::kCode, "5.1");
  b.Attr(national::kName, "发包人发包专业工程");
  b.Attr(national::kTotal, kNationalAttendance, 2);
  b.Attr(national::kKind, "1");
  b.Open(national::kMainContractorAttendanceItem);
  b.Attr(national::kName, "玻璃幕墙工程");
  b.Attr(national::kContent, "现场配合协调");
  b.Attr(national::kQuantity, kNationalSpecialty, 2);
  b.Attr(national::kQtyFormula, "ZYGCZGJ");
  // The rate is a literal tied to two constants: 1.5 % of kNationalSpecialty, 80000, is 1200, the
  // value of kNationalAttendance. Change the three together.
  b.Attr(national::kRate, "1.5");
  b.Attr(national::kTotal, kNationalAttendance, 2);
  b.Attr(national::kKind, "1");
  b.Close();
  b.Close();
  b.Close();
}

}  // namespace

// The rows give 1200 + 825 + 1100 + 932 = 4057. The function does not know the unit, so a caller
// adding up a unit's cost has to leave the figure out for units where WriteNationalSundry writes
// no day work.
double NationalDayWorkTotal() {
  double total = 0;
  for (const auto& item : kDayWork) total += item.quantity * item.price;
  return total;
}

void WriteNationalSundry(SampleBuilder& b, const NationalUnit& unit) {
  b.Open(national::kSundry);
  // Each of these writers closes the elements it opens, so the sections become siblings under
  // Sundry. Their codes run 1, 2, 3 and 5; day work, written between the last two, carries none.
  WriteProvisionalSums(b);
  WriteProvisionalMaterial(b);
  WriteSpecialtyProvisionalPrice(b);
  // Only the first unit has day work: the others' Sundry lacks one of its sections.
  if (unit.index == 0) WriteDayWork(b);
  WriteMainContractorAttendance(b);
  b.Close();
}

}  // namespace hostgen
