// The day work of a unit: every 计日工明细 into the tender table 招标_计日工, and the rows of each fee
// standard other than the unit as a whole into the host's 其他_计日工 as well, under header rows
// 人工, 材料 and 机械 written where a type first occurs in its 计日工分部.
#include <array>
#include <string>
#include <string_view>

#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "common/day_work_item.h"
#include "common/exchange_format.h"
#include "platform/db/column_type.h"
#include "platform/db/transaction.h"
#include "platform/xml.h"

namespace {

using platform::xml::Node;

using FeeSection = bidform::FeeStandardLookup::FeeSection;

struct DayWorkRow : DayWorkItem {
  std::string type;  // 费用类型: 1 人工, 2 材料, 3 机械
};

DayWorkRow ReadRow(Node element, ImportIssues& issues) {
  AttributeReader read(element, issues);
  DayWorkRow row;
  namespace format = exchange_format::day_work;
  row.code = read.Required(format::kCode);
  row.name = read.Required(format::kName);
  row.unit = read.Required(format::kUnit);
  row.quantity = read.Required(format::kQuantity);
  row.price = read.Required(format::kPrice);
  row.amount = read.Required(format::kAmount);
  row.type = read.Required(format::kKind);
  row.remark = read.Required(format::kRemark);
  return row;
}

// The header index (0 人工, 1 材料, 2 机械) of a type text, or -1 for any other text.
int HeaderIndex(const std::string& type) {
  auto value = platform::db::ConvertText(platform::db::Storage::kInteger, type, nullptr);
  if (value.is_null()) return -1;
  auto number = value.as_int64();
  return number >= 1 && number <= 3 ? static_cast<int>(number - 1) : -1;
}

// Writes the two tables; one Sort counter runs across both, so each table's Sort grows in writing
// order with gaps where the other table's rows were written.
class DayWorkTables {
 public:
  DayWorkTables(RowWriter& details, RowWriter& tender) : details_(details), tender_(tender) {}

  void StorePart(Node part, const FeeSection& section, ImportIssues& issues) {
    std::array<bool, kDayWorkKindNames.size()> header_written{};
    int header_ordinal = 0;
    const bool host_rows = section.fee_table != bidform::FeeStandardLookup::kWholeUnitName;
    for (Node element : part.Children()) {
      DayWorkRow row = ReadRow(element, issues);
      if (host_rows) {
        int header = HeaderIndex(row.type);
        if (header >= 0 && !header_written[static_cast<size_t>(header)]) {
          AppendHeader(++header_ordinal, kDayWorkKindNames[static_cast<size_t>(header)]);
          header_written[static_cast<size_t>(header)] = true;
        }
        AppendDetail(row);
      }
      AppendTender(row, section.section_name);
    }
  }

 private:
  void AppendHeader(int ordinal, std::string_view name) {
    details_.Append();
    details_.SetNumber("Sort", ++sort_);
    details_.SetInteger("编号", ordinal);
    details_.Set("名称", name);
    details_.Set("Mark", "项");
    details_.Post();
  }

  void AppendDetail(const DayWorkRow& row) {
    details_.Append();
    details_.SetNumber("Sort", ++sort_);
    details_.Set("编号", row.code);
    details_.Set("名称", row.name);
    details_.Set("单位", row.unit);
    details_.Set("数量", row.quantity);
    details_.Set("综合单价", row.price);
    details_.Set("综合合价", row.amount);
    details_.Set("备注", row.remark);
    details_.Set("Mark", "");
    details_.Post();
  }

  void AppendTender(const DayWorkRow& row, const std::string& section_name) {
    tender_.Append();
    tender_.SetNumber("Sort", ++sort_);
    tender_.Set("编码", row.code);
    tender_.Set("名称", row.name);
    tender_.Set("单位", row.unit);
    tender_.Set("工程量", row.quantity);
    tender_.Set("单价", row.price);
    tender_.Set("合价", row.amount);
    tender_.Set("备注", row.remark);
    tender_.Set("费用类型", row.type);
    tender_.Set("专业取费", section_name);
    tender_.Post();
  }

  RowWriter& details_;
  RowWriter& tender_;
  int sort_ = 0;
};

}  // namespace

void bidform::ImportDayWorkSection(bidform::ImportContext& import, const std::string& unit_dir,
                                   Node day_work) {
  if (!day_work) return;
  auto details = OpenSectionTable(import.SqConDw, "其他_计日工", import.ImportReport, "Sort");
  if (!details) return;
  auto tender = OpenSectionTable(import.SqConDw, "招标_计日工", import.ImportReport, "Sort");
  if (!tender) return;

  const IniSnapshot mapping(import.MappingIniPath);
  const bidform::FeeStandardLookup lookup(unit_dir, mapping);
  DayWorkTables tables(*details, *tender);

  platform::db::Transaction transaction(import.SqConDw);
  for (Node part : day_work.Children()) {
    const std::string fee_standard_id = AttributeReader(part, import.ImportReport).Required(exchange_format::fee_standard::kId);
    tables.StorePart(part, lookup.SectionOfFeeStandard(fee_standard_id), import.ImportReport);
  }
  transaction.commit();
}
