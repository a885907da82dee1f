// The other items of a unit. Every row of the first three levels goes to the tender tables 招标费率表
// and 招标_其他项目, a flat list whose 序号 carries the nesting. The rows of the groups 暂列金额,
// 专业工程暂估价 and 总承包服务费 of each fee standard also go to the host's detail tables 其他_暂列表,
// 其他_专业表 and 其他_承包表. Files nest the rows by the dots of 序号 (1.2 a child element of 1) or
// hold a group's rows as siblings; both are read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "common/exchange_format.h"
#include "common/text_helpers.h"
#include "platform/db/column_type.h"
#include "platform/db/transaction.h"
#include "platform/xml.h"

namespace {

using platform::xml::Node;

// Rows nested deeper than this are written to no table.
constexpr int kDeepestLevel = 3;

// A 其他项目明细 down to the third level, read once for every table it goes to.
struct OtherItemRow {
  Node element;
  std::string number;                // 序号
  std::string name;                  // 名称
  std::string fee_code;              // 费用代号
  std::optional<std::string> unit;   // 单位, when present
  std::optional<std::string> base;   // 计算基数: required at the first level, else when present
  std::optional<std::string> basis;  // 计算基础, when present
  std::string rate;                  // 费率
  std::string amount;                // 合价
  std::string category;              // 费用类别
  std::string remark;                // 备注
  std::vector<OtherItemRow> children;
};

std::optional<std::string> WhenPresent(const AttributeReader& read, std::string_view name) {
  if (!read.Has(name)) return std::nullopt;
  return read.Optional(name);
}

OtherItemRow ReadRow(Node element, int level, ImportIssues& issues) {
  namespace format = exchange_format::other_items;
  AttributeReader read(element, issues);
  OtherItemRow row;
  row.element = element;
  row.number = read.Required(format::kSeq);
  row.name = read.Required(format::kName);
  row.fee_code = read.Required(format::kFeeCode);
  row.unit = WhenPresent(read, format::kUnit);
  row.base = level == 1 ? std::optional(read.Required(format::kBase)) : WhenPresent(read, format::kBase);
  row.basis = WhenPresent(read, format::kBasis);
  row.rate = read.Required(format::kRate);
  row.amount = read.Required(format::kAmount);
  row.category = read.Required(format::kCategory);
  row.remark = read.Required(format::kRemark);
  if (level < kDeepestLevel)
    for (Node child : element.Children()) row.children.push_back(ReadRow(child, level + 1, issues));
  return row;
}

bool HasDot(const std::string& number) { return number.find('.') != std::string::npos; }

// A 合价 read as a number; a text that is none counts as 0.
double AmountOf(const std::string& amount) {
  auto value = platform::db::ConvertText(platform::db::Storage::kReal, amount, nullptr);
  return value.is_null() ? 0.0 : value.as_double();
}

// The two tender tables: one row in each for every row of the first three levels.
class TenderOtherTables {
 public:
  TenderOtherTables(RowWriter& rates, RowWriter& items) : rates_(rates), items_(items) {}

  void Store(const std::vector<OtherItemRow>& rows, const std::string& section_name) {
    for (const auto& row : rows) {
      StoreRow(row, section_name);
      Store(row.children, section_name);
    }
  }

 private:
  void StoreRow(const OtherItemRow& row, const std::string& section_name) {
    rates_.Append();
    rates_.Set("名称", row.name);
    rates_.Set("费率", row.rate);
    rates_.Set("取费信息", section_name);
    rates_.Set("标志", "其他");
    rates_.Post();

    items_.Append();
    items_.Set("序号", row.number);
    items_.Set("名称", row.name);
    items_.Set("费用代号", row.fee_code);
    if (row.unit) items_.Set("单位", *row.unit);
    if (row.base) items_.Set("计算基数", *row.base);
    if (row.basis) items_.Set("计算基础", *row.basis);
    items_.Set("费率", row.rate);
    items_.Set("合价", row.amount);
    items_.Set("费用类别", row.category);
    items_.Set("备注", row.remark);
    items_.Set("专业取费", section_name);
    items_.Post();
  }

  RowWriter& rates_;
  RowWriter& items_;
};

// The host's detail tables of the three groups. One Sort counter runs across the three tables and all
// 其他项目分部 of the unit.
class OtherDetailTables {
 public:
  OtherDetailTables(RowWriter& provisional, RowWriter& specialist, RowWriter& attendance,
                    ImportIssues& issues)
      : provisional_(provisional), specialist_(specialist), attendance_(attendance), issues_(issues) {}

  // The first-level rows of one 其他项目分部. The open group starts as none; for each row the three
  // group steps run in this order, each on the group as the step before left it.
  void StorePart(const std::vector<OtherItemRow>& first_level) {
    Group open = Group::kNone;
    for (const auto& row : first_level) {
      SumGroupStep(open, Group::kProvisional, "暂列金额", provisional_, row);
      SumGroupStep(open, Group::kSpecialist, "专业工程暂估价", specialist_, row);
      AttendanceStep(open, row);
    }
  }

 private:
  enum class Group { kNone, kProvisional, kSpecialist, kAttendance };

  // 暂列金额 and 专业工程暂估价: a dotless row closes the group, a row naming it opens it, and a row of
  // the open group with a 合价 above 0 is written with its child elements.
  void SumGroupStep(Group& open, Group group, std::string_view word, RowWriter& table,
                    const OtherItemRow& row) {
    if (open == group && !HasDot(row.number)) open = Group::kNone;
    if (ContainsText(row.name, word)) open = group;
    if (open != group || AmountOf(row.amount) <= 0) return;
    const bool heads_items = row.element.ChildCount() > 0 || !HasDot(row.number);
    AppendSumRow(table, row, row.unit, heads_items ? "项" : "");
    for (const auto& child : row.children) AppendSumRow(table, child, std::nullopt, "");
  }

  void AppendSumRow(RowWriter& table, const OtherItemRow& row, const std::optional<std::string>& unit,
                    std::string_view mark) {
    table.Append();
    table.SetNumber("Sort", ++sort_);
    table.Set("编号", row.number);
    table.Set("名称", row.name);
    if (unit) table.Set("单位", *unit);
    table.Set("费率", row.rate);
    table.Set("综合合价", row.amount);
    table.Set("Mark", mark);
    table.Post();
  }

  // 总承包服务费: the dotless row naming the group is not written itself. Its attendance rows stand
  // either beside it with a dot in 序号 (flat) or below it as its child elements (nested, as the
  // system's own export writes them); both are written the same way, each with its own child
  // elements.
  void AttendanceStep(Group& open, const OtherItemRow& row) {
    if (open == Group::kAttendance && !HasDot(row.number)) open = Group::kNone;
    if (ContainsText(row.name, "总承包服务费")) open = Group::kAttendance;
    if (open != Group::kAttendance) return;
    if (HasDot(row.number)) {
      AppendAttendanceItem(row);
    } else {
      for (const auto& child : row.children) AppendAttendanceItem(child);
    }
  }

  void AppendAttendanceItem(const OtherItemRow& row) {
    AppendAttendanceRow(row, true);
    for (const auto& child : row.children) AppendAttendanceRow(child, false);
  }

  // The host keeps the calculation base of an attendance row in 综合单价 and its rate in 数量.
  void AppendAttendanceRow(const OtherItemRow& row, bool item) {
    attendance_.Append();
    attendance_.SetNumber("Sort", ++sort_);
    attendance_.Set("编号", row.number);
    attendance_.Set("名称", row.name);
    attendance_.Set("综合单价", Required(row, row.base, "计算基数"));
    attendance_.Set("数量", row.rate);
    attendance_.Set("综合合价", row.amount);
    std::string_view mark;
    if (item) {
      if (row.unit) attendance_.Set("单位", *row.unit);
      if (Required(row, row.unit, "单位") == "项") mark = "项";
    }
    attendance_.Set("Mark", mark);
    attendance_.Post();
  }

  // An attribute the tender rows read only when present but an attendance row needs: its absence is
  // noted here.
  std::string Required(const OtherItemRow& row, const std::optional<std::string>& value,
                       std::string_view name) {
    if (value) return *value;
    issues_.NoteMissing(row.element.Name(), name);
    return {};
  }

  RowWriter& provisional_;
  RowWriter& specialist_;
  RowWriter& attendance_;
  ImportIssues& issues_;
  int sort_ = 0;
};

}  // namespace

void bidform::ImportOtherSection(bidform::ImportContext& import, const std::string& unit_dir,
                                 Node other_items) {
  if (!other_items) return;
  auto provisional = OpenSectionTable(import.SqConDw, "其他_暂列表", import.ImportReport, "Sort");
  if (!provisional) return;
  auto specialist = OpenSectionTable(import.SqConDw, "其他_专业表", import.ImportReport, "Sort");
  if (!specialist) return;
  auto attendance = OpenSectionTable(import.SqConDw, "其他_承包表", import.ImportReport, "Sort");
  if (!attendance) return;
  auto rates = OpenSectionTable(import.SqConDw, "招标费率表", import.ImportReport, "Sort");
  if (!rates) return;
  auto items = OpenSectionTable(import.SqConDw, "招标_其他项目", import.ImportReport, "Sort");
  if (!items) return;

  const IniSnapshot mapping(import.MappingIniPath);
  const bidform::FeeStandardLookup lookup(unit_dir, mapping);
  TenderOtherTables tender(*rates, *items);
  OtherDetailTables details(*provisional, *specialist, *attendance, import.ImportReport);

  platform::db::Transaction transaction(import.SqConDw);
  for (Node part : other_items.Children()) {
    const std::string fee_standard_id = AttributeReader(part, import.ImportReport).Required("取费标准ID");
    const std::string section_name = lookup.SectionOfFeeStandard(fee_standard_id).section_name;
    std::vector<OtherItemRow> first_level;
    for (Node element : part.Children()) first_level.push_back(ReadRow(element, 1, import.ImportReport));
    tender.Store(first_level, section_name);
    if (fee_standard_id != bidform::FeeStandardLookup::kWholeUnitId) details.StorePart(first_level);
  }
  transaction.commit();
}
