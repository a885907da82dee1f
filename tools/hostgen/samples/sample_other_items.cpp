// 其他项目 and 计日工 of a sample unit.
#include <cmath>
#include <string>
#include <vector>

#include "common/exchange_format.h"
#include "hostgen/samples/sample_builder.h"

namespace hostgen {

namespace {

// A row of 其他项目; its place in the tree follows from the dots of 序号.
struct OtherItem {
  std::string number;  // 序号
  std::string name;
  std::string code;         // 费用代号
  std::string unit;         // empty: the attribute is left out
  std::string base;         // 计算基础; empty: the attribute is left out
  std::string base_amount;  // 计算基数
  std::string rate;
  double amount;
  int category;
};

// 费用类别 of the exchange standard: 1 暂列金额 and 2 its details, 5 专业工程暂估价 and 6 its details,
// 7 总承包服务费 and 8 its item rows (their own details 0), 9 计日工.
std::vector<OtherItem> OtherItemsOfStandard(const UnitContext& u) {
  const double attendance = std::round(kSpecialtyProvisional * kAttendanceRate) / 100.0;
  const std::string specialty = Number(kSpecialtyProvisional, 2);
  return {
      {"1", "暂列金额", "QTXM1", "项", "", "", "", kProvisionalSum, 1},
      {"1.1", "设计变更预留金", "QTXM11", "项", "", "", "", 30000.0, 2},
      {"1.2", "政策性调整预留金", "QTXM12", "项", "", "", "", 20000.0, 2},
      {"2", "专业工程暂估价", "QTXM2", "", "", specialty, "", kSpecialtyProvisional, 5},
      {"2.1", "玻璃幕墙工程", "QTXM21", "项", "", specialty, "", kSpecialtyProvisional, 6},
      {"3", "计日工", "QTXM3", "项", "JRGHJ", "", "", u.day_work_total, 9},
      {"4", "总承包服务费", "QTXM4", "项", "", "", "", attendance, 7},
      {"4.1", "发包人发包专业工程", "QTXM41", "项", "ZYGCZGJ", specialty, Number(kAttendanceRate, 2),
       attendance, 8},
      {"4.1.1", "现场配合协调", "QTXM411", "元", "", specialty, "0.50", 400.0, 0},
      {"4.2", "发包人提供材料", "QTXM42", "项", "", "0", "1.00", 0.0, 8},
  };
}

// The unit as a whole (取费标准ID 0): the top-level rows of its one fee standard that carries other
// items, as the exchange files of the export hold them.
std::vector<OtherItem> OtherItemsOfUnit(const UnitContext& u) {
  std::vector<OtherItem> rows;
  for (const OtherItem& row : OtherItemsOfStandard(u))
    if (row.number.find('.') == std::string::npos) rows.push_back(row);
  return rows;
}

void OpenOtherItem(SampleBuilder& b, const OtherItem& row) {
  namespace format = exchange_format::other_items;
  b.Open(format::kLine);
  b.Attr(format::kSeq, row.number);
  b.Attr(format::kName, row.name);
  b.Attr(format::kFeeCode, row.code);
  if (!row.unit.empty()) b.Attr(format::kUnit, row.unit);
  if (!row.base.empty()) b.Attr(format::kBasis, row.base);
  b.Attr(format::kBase, row.base_amount);
  b.Attr(format::kRate, row.rate);
  b.Attr(format::kAmount, row.amount, 2);
  b.Attr(format::kRemark, "");
  b.Attr(format::kCategory, std::to_string(row.category));
}

bool IsChildOf(const std::string& number, const std::string& parent) {
  return number.size() > parent.size() + 1 && number.compare(0, parent.size(), parent) == 0 &&
         number[parent.size()] == '.' && number.find('.', parent.size() + 1) == std::string::npos;
}

// Writes rows[index] and, nested, the rows that follow it and belong below it; returns the index
// of the first row after them.
size_t WriteNested(SampleBuilder& b, const std::vector<OtherItem>& rows, size_t index) {
  OpenOtherItem(b, rows[index]);
  size_t next = index + 1;
  while (next < rows.size() && IsChildOf(rows[next].number, rows[index].number))
    next = WriteNested(b, rows, next);
  b.Close();
  return next;
}

void WriteOtherDivision(SampleBuilder& b, std::string_view fee_standard_id,
                        const std::vector<OtherItem>& rows) {
  b.Open(exchange_format::other_items::kGroup);
  b.Attr(exchange_format::fee_standard::kId, fee_standard_id);
  if (b.options().other_items_layout == OtherItemsLayout::kFlat) {
    for (const auto& row : rows) {
      OpenOtherItem(b, row);
      b.Close();
    }
  } else {
    for (size_t i = 0; i < rows.size();) i = WriteNested(b, rows, i);
  }
  b.Close();
}

struct DayWork {
  const char* name;
  const char* unit;
  double quantity;
  double price;
  int type;  // 费用类型: 1 人工, 2 材料, 3 机械
};

void WriteDayWorkDivision(SampleBuilder& b, std::string_view fee_standard_id,
                          const std::vector<DayWork>& rows) {
  namespace format = exchange_format::day_work;
  b.Open(format::kGroup);
  b.Attr(exchange_format::fee_standard::kId, fee_standard_id);
  // A host numbers the day work of each division 1, 2, 3 ... as its exports write them.
  int number = 0;
  for (const auto& row : rows) {
    b.Open(format::kLine);
    b.Attr(format::kCode, std::to_string(++number));
    b.Attr(format::kName, row.name);
    b.Attr(format::kUnit, row.unit);
    b.Attr(format::kQuantity, row.quantity, 2);
    b.Attr(format::kPrice, row.price, 2);
    b.Attr(format::kAmount, row.quantity * row.price, 2);
    b.Attr(format::kKind, std::to_string(row.type));
    b.Attr(format::kRemark, "");
    b.Close();
  }
  b.Close();
}

// The day work of the one fee standard that carries it; the unit as a whole (取费标准ID 0) lists the
// same rows.
const std::vector<DayWork>& DayWorkRows() {
  static const std::vector<DayWork> rows = {{"普工", "工日", 10, 120.0, 1},
                                            {"技工", "工日", 5, 165.0, 1},
                                            {"普通硅酸盐水泥 P.O42.5", "t", 2, 480.0, 2},
                                            {"载重汽车 6t", "台班", 1, 466.0, 3}};
  return rows;
}

}  // namespace

double DayWorkTotal() {
  double total = 0;
  for (const DayWork& row : DayWorkRows()) total += row.quantity * row.price;
  return total;
}

void WriteOtherItemsSection(SampleBuilder& b, const UnitContext& unit) {
  b.Open(exchange_format::section::kOtherItems);
  WriteOtherDivision(b, "0", OtherItemsOfUnit(unit));
  WriteOtherDivision(b, FeeStandards().front().id, OtherItemsOfStandard(unit));
  b.Close();
}

void WriteDayWorkSection(SampleBuilder& b, const UnitContext&) {
  b.Open(exchange_format::section::kDayWork);
  WriteDayWorkDivision(b, "0", DayWorkRows());
  WriteDayWorkDivision(b, FeeStandards().front().id, DayWorkRows());
  b.Close();
}

}  // namespace hostgen
