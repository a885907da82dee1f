// Sundry of a national sample unit: provisional sums, provisional material, specialty provisional
// prices, day work and the main contractor's attendance, each with groups and items.
#include <string>

#include "hostgen/samples/sample_national_sections.h"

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
constexpr DayWorkItem kDayWork[] = {
    {"人工", "1", "普工", "工日", 10, 120.00},
    {"人工", "2", "技工", "工日", 5, 165.00},
    {"材料", "1", "中砂", "m3", 10, 110.00},
    {"机械", "1", "载重汽车 6t", "台班", 2, 466.00},
};

void WriteProvisionalSums(SampleBuilder& b) {
  b.Open("ProvisionalSums");
  b.Attr("Code", "1");
  b.Attr("Name", "暂列金额");
  b.Attr("Total", kNationalProvisionalSums, 2);
  b.Attr("Remark", "");
  b.Open("ProvisionalSumsGroup");
  b.Attr("Name", "设计变更预留金");
  b.Attr("Unit", "元");
  b.Attr("Total", "30000.00");
  b.Attr("Kind", "1");
  b.Open("ProvisionalSumsItem");
  b.Attr("Name", "结构变更");
  b.Attr("Unit", "项");
  b.Attr("Quantity", "1");
  b.Attr("Total", "20000.00");
  b.Close();
  b.Open("ProvisionalSumsItem");
  b.Attr("Name", "装修变更");
  b.Attr("Unit", "项");
  b.Attr("Quantity", "1");
  b.Attr("Price", "10000.00");
  b.Attr("Total", "10000.00");
  b.Close();
  b.Close();
  b.Open("ProvisionalSumsItem");
  b.Attr("Name", "政策性调整预留金");
  b.Attr("Unit", "项");
  b.Attr("Total", "20000.00");
  b.Attr("Kind", "1");
  b.Close();
  b.Close();
}

void WriteProvisionalMaterial(SampleBuilder& b) {
  b.Open("ProvisionalMaterial");
  b.Attr("Code", "2");
  b.Attr("Name", "暂估价材料");
  double total = 0;
  for (const auto& resource : Resources())
    if (resource.supplier == "1") total += resource.total_quantity * resource.market_price;
  b.Attr("ProvisionalTotal", total, 2);
  for (const auto& resource : Resources()) {
    if (resource.supplier != "1") continue;
    b.Open("ProvisionalMaterialItem");
    b.Attr("Number", resource.code);
    b.Attr("Name", resource.name);
    b.Attr("Specification", "");
    b.Attr("Unit", resource.unit);
    b.Attr("ProvisionalQuantity", resource.total_quantity, 3);
    b.Attr("ProvisionalPrice", resource.market_price, 2);
    b.Attr("ProvisionalTotal", resource.total_quantity * resource.market_price, 2);
    b.Attr("Remark", "用于主体结构");
    b.Close();
  }
  b.Close();
}

void WriteSpecialtyProvisionalPrice(SampleBuilder& b) {
  b.Open("SpecialtyProvisionalPrice");
  b.Attr("Code", "3");
  b.Attr("Name", "专业工程暂估价");
  b.Attr("ProvisionalTotal", kNationalSpecialty, 2);
  b.Open("SpecialtyProvisionalPriceGroup");
  b.Attr("Name", "幕墙工程");
  b.Attr("Content", "外立面");
  b.Attr("Unit", "元");
  b.Attr("ProvisionalTotal", kNationalSpecialty, 2);
  b.Attr("Kind", "2");
  b.Open("SpecialtyProvisionalPriceItem");
  b.Attr("Name", "玻璃幕墙工程");
  b.Attr("Content", "制作、运输、安装");
  b.Attr("Unit", "项");
  b.Attr("Quantity", "1");
  b.Attr("Price", kNationalSpecialty, 2);
  b.Attr("ProvisionalTotal", kNationalSpecialty, 2);
  b.Attr("Kind", "2");
  b.Close();
  b.Close();
  b.Close();
}

// Day work without Code: its top row keeps the number "0".
void WriteDayWork(SampleBuilder& b) {
  b.Open("DayWorkRate");
  b.Attr("Name", "计日工");
  b.Attr("Unit", "元");
  b.Attr("ProvisionalTotal", NationalDayWorkTotal(), 2);
  b.Attr("Total", NationalDayWorkTotal(), 2);
  std::string open_group;
  for (const auto& item : kDayWork) {
    if (open_group != item.group) {
      if (!open_group.empty()) b.Close();
      open_group = item.group;
      double total = 0;
      for (const auto& other : kDayWork)
        if (open_group == other.group) total += other.quantity * other.price;
      b.Open("DayWorkRateGroup");
      b.Attr("Name", item.group);
      b.Attr("Total", total, 2);
    }
    b.Open("DayWorkRateItem");
    b.Attr("Number", item.number);
    b.Attr("Name", item.name);
    b.Attr("Unit", item.unit);
    b.Attr("ProvisionalQuantity", item.quantity, 2);
    b.Attr("Quantity", item.quantity, 2);
    b.Attr("Price", item.price, 2);
    b.Attr("ProvisionalTotal", item.quantity * item.price, 2);
    b.Attr("Total", item.quantity * item.price, 2);
    b.Close();
  }
  if (!open_group.empty()) b.Close();
  b.Close();
}

void WriteMainContractorAttendance(SampleBuilder& b) {
  b.Open("MainContractorAttendance");
  b.Attr("Code", "5");
  b.Attr("Name", "总承包服务费");
  b.Attr("Total", kNationalAttendance, 2);
  b.Attr("Kind", "1");
  b.Open("MainContractorAttendanceGroup");
  b.Attr("Code", "5.1");
  b.Attr("Name", "发包人发包专业工程");
  b.Attr("Total", kNationalAttendance, 2);
  b.Attr("Kind", "1");
  b.Open("MainContractorAttendanceItem");
  b.Attr("Name", "玻璃幕墙工程");
  b.Attr("Content", "现场配合协调");
  b.Attr("Quantity", kNationalSpecialty, 2);
  b.Attr("QtyFormula", "ZYGCZGJ");
  b.Attr("Rate", "1.5");
  b.Attr("Total", kNationalAttendance, 2);
  b.Attr("Kind", "1");
  b.Close();
  b.Close();
  b.Close();
}

}  // namespace

double NationalDayWorkTotal() {
  double total = 0;
  for (const auto& item : kDayWork) total += item.quantity * item.price;
  return total;
}

void WriteNationalSundry(SampleBuilder& b, const NationalUnit& unit) {
  b.Open("Sundry");
  WriteProvisionalSums(b);
  WriteProvisionalMaterial(b);
  WriteSpecialtyProvisionalPrice(b);
  // Only the first unit has day work: the others' Sundry lacks one of its sections.
  if (unit.index == 0) WriteDayWork(b);
  WriteMainContractorAttendance(b);
  b.Close();
}

}  // namespace hostgen
