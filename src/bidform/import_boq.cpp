// The bill of quantities of a unit (分部分项) into 清单表: one row per top-level division, a 税前项目
// section row before the first pre-tax division, the bill items with their description rows, and the
// nested divisions handed whole to the quota-row import. A control-price import also brings each
// item's resource analysis and quotas.
#include <map>
#include <string>
#include <string_view>

#include "bidform/bill_rows.h"
#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "common/scoped_window.h"
#include "platform/db/transaction.h"
#include "platform/xml.h"

namespace {

constexpr std::string_view kProgressCaption = "正在导分部分项清单,请稍候...";

// A child of a division is a nested division when it carries 编号, else a bill item.
bool IsNestedDivision(platform::xml::Node child) { return child.HasAttribute("编号"); }

// The unit-price fee table of each 取费标准ID, looked up once per section.
class ItemFeeTables {
 public:
  explicit ItemFeeTables(const bidform::FeeStandardLookup& lookup) : lookup_(lookup) {}

  const std::string& Of(const std::string& fee_standard_id) {
    auto found = known_.find(fee_standard_id);
    if (found == known_.end())
      found = known_.emplace(fee_standard_id, lookup_.UnitPriceFeeTable(fee_standard_id)).first;
    return found->second;
  }

 private:
  const bidform::FeeStandardLookup& lookup_;
  std::map<std::string, std::string, std::less<>> known_;
};

// One top-level division: its row, then its children in document order. The division row takes the
// fee table of its first child when that is a bill item, and becomes a section row (段) when its first
// child is a nested division. A bill item after a nested division names no row but its own.
void ImportTopLevelDivision(bidform::ImportContext& import, bidform::BillRows& rows,
                            ItemFeeTables& fee_tables, platform::xml::Node division,
                            const std::string& number, const std::string& name) {
  const auto children = division.Children();
  const bool opens_with_nested = !children.empty() && IsNestedDivision(children.front());
  std::string heading_fee;
  const bool heading_has_fee = !children.empty() && !opens_with_nested;
  // The first item's own read notes a missing 取费标准ID; this look-ahead reads it silently.
  if (heading_has_fee)
    heading_fee = fee_tables.Of(std::string(children.front().AttributeValue("取费标准ID")));
  rows.AppendHeading(number, name, opens_with_nested ? "段" : "部", heading_has_fee ? &heading_fee : nullptr);

  for (const platform::xml::Node child : children) {
    AttributeReader read(child, import.ImportReport);
    if (IsNestedDivision(child)) {
      rows.ImportNestedDivision(read.Required("名称"), child);
      continue;
    }
    const std::string& fee_table = fee_tables.Of(read.Required("取费标准ID"));
    bidform::BillItemStyle style;
    style.numbered = true;
    style.fee_table = &fee_table;
    style.marks_main_item = true;
    style.quota_fee_name_flag = 1;
    rows.AppendItem(child, style);
  }
}

}  // namespace

void bidform::ImportBoqSection(bidform::ImportContext& import, const std::string& unit_dir,
                               platform::xml::Node boq) {
  if (!boq) return;
  bidform::BillRows rows(import, unit_dir, "清单表");
  if (!rows.is_open()) return;
  const IniSnapshot mapping(import.MappingIniPath);
  const bidform::FeeStandardLookup lookup(unit_dir, mapping);
  ItemFeeTables fee_tables(lookup);

  platform::db::Transaction transaction(import.SqConDw);
  // The unit import adds the section rows last, once the unit summary has read the table; their places
  // are left as the rows are written, or, in a table that had rows, by moving the rows at the end,
  // while moving them writes only pages this transaction writes anyway.
  const bool leave_room = import.BillSectionRoom == SectionRoom::kToLeave;
  const bool placed_as_written = leave_room && rows.PlaceRowsAsWritten();
  const auto divisions = boq.Children();
  const ScopedWindow progress = ScopedWindow::Progress(kProgressCaption, static_cast<int>(divisions.size()));
  bool pre_tax_row_written = false;
  for (size_t j = 0; j < divisions.size(); ++j) {
    progress.Step(static_cast<int>(j) + 1);
    const platform::xml::Node division = divisions[j];
    AttributeReader read(division, import.ImportReport);
    const std::string name = read.Required("名称");
    const bool pre_tax = RequiredBoolean(read, "是否税前项目");
    // The pre-tax part gets its section row once, unless its division already says what it is.
    if (pre_tax && !pre_tax_row_written && name.find("税前项目") == std::string::npos) {
      rows.AppendHeading("", "税前项目", "段");
      pre_tax_row_written = true;
    }
    ImportTopLevelDivision(import, rows, fee_tables, division, read.Required("编号"), name);
  }
  if (leave_room) {
    if (!placed_as_written) LeaveRoomForSectionRows(import.SqConDw, "清单表");
    import.BillSectionRoom = SectionRoom::kLeftByTheImport;
  }
  if (!placed_as_written) rows.KeyRowsByRowid();
  transaction.commit();
}
