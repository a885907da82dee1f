/*
 * Builds the day-work section of the export from the unit's 其他_计日工 table. WriteDayWorkSection
 * makes the groups: the summary goes through WriteDayWorkRows, where SQL merges and totals the
 * items, and each other group through WriteFeeStandardGroup, which reads the table anew and picks
 * its rows in code. Both hand their rows to AppendDayWorkRow as DayWorkItem values. The fee kind
 * outlives a group, so the order of the fee standards affects the result.
 */
#include "export/day_work.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/day_work_item.h"
#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/xml_elements.h"
#include "platform/ui.h"

namespace xml_export {

namespace {

// The SQL texts below spell this name out again; a change here must be made there too.
constexpr std::string_view kDayWorkTable = "其他_计日工";

// The price of one day-work item: 综合单价 raised by 费率 percent, rounded to 2 decimals.
std::string PriceWithRate(double unit_price, double rate) { return FormatRounded(unit_price * (rate * 0.01 + 1), 2); }

// The item's price and amount are already "0" in a tender export; quantity and amount in the
// FloatToStr form.
void AppendDayWorkRow(platform::xml::Node group, const DayWorkItem& row, int fee_kind) {
  namespace format = exchange_format::day_work;
  platform::xml::Node element = group.AddChild(format::kLine);
  element.SetAttribute(format::kCode, row.code);
  element.SetAttribute(format::kName, row.name);
  element.SetAttribute(format::kUnit, row.unit);
  element.SetAttribute(format::kPrice, row.price);
  element.SetAttribute(format::kQuantity, row.quantity);
  element.SetAttribute(format::kAmount, row.amount);
  SetInteger(element, format::kKind, fee_kind);
  element.SetAttribute(format::kRemark, row.remark);
}

// The items and headings of one fee standard, in Sort order.
void WriteFeeStandardGroup(const ExportContext& job, UnitContext& unit, platform::xml::Node group,
                           const std::string& fee_table_key, int& fee_kind) {
  platform::db::DataSet rows;
  OpenUnitQuery(unit, unit.work_db, rows, kDayWorkTable,
                R"(SELECT "编号", "名称", "单位", "数量", "费率", "综合单价", "综合合价", "Mark", "取费信息")"
                R"( FROM "其他_计日工" WHERE "Mark" = '项' OR "Mark" = '' OR "Mark" IS NULL ORDER BY "Sort")");
  const UnitRows row(unit, rows, std::string(kDayWorkTable));
  int counter = 0;
  for (rows.first(); !rows.eof(); rows.next()) {
    const std::string code = row.Text("编号");
    const std::string name = row.Text("名称");
    // Runs before the heading test, so in a tender a heading with neither code nor name cannot
    // change the fee kind.
    if (job.IsTender() && code.empty() && name.empty()) continue;
    const std::string fee_info = row.Text("取费信息");
    // A row without 取费信息 counts as the default specialty's; if no fee standard has that key, the
    // row is in no itemised group.
    const bool belongs =
        fee_info == fee_table_key || (fee_info.empty() && fee_table_key == unit.default_specialty_fee_table);
    if (!belongs) continue;
    if (row.Text("Mark") == "项") {
      // Only headings of this fee standard get here, and each applies to the items after it in
      // Sort order.
      fee_kind = DayWorkKindOfHeading(name, fee_kind);
      continue;
    }
    const double unit_price = row.Number("综合单价");
    // Must stay ahead of the counter: of three items with the second priced 0, a tender numbers
    // the others 1 and 2.
    if (job.IsTender() && unit_price == 0.0) continue;
    ++counter;
    DayWorkItem item;
    item.code = unit.unit_has_gf ? code : std::to_string(counter);
    item.name = name;
    item.unit = row.Text("单位");
    // For example, 综合单价 200 at 费率 5 gives 200 × 1.05 = 210. The amount below is the stored 综合合价,
    // not this price times the quantity.
    item.price = job.IsTender() ? "0" : PriceWithRate(unit_price, row.Number("费率"));
    item.quantity = FloatToStr(row.Number("数量"));
    item.amount = job.IsTender() ? "0" : FloatToStr(row.Number("综合合价"));
    AppendDayWorkRow(group, item, fee_kind);
  }
}

}  // namespace

void WriteDayWorkRows(const ExportContext& job, UnitContext& unit, platform::xml::Node group, int fee_kind,
                      int& counter) {
  platform::db::DataSet rows;
  // Price and rate are grouping keys, so one merged row has one price; the same item at two rates
  // gives two lines.
  OpenUnitQuery(unit, unit.work_db, rows, kDayWorkTable,
                R"(SELECT "名称", "单位", SUM("数量") AS "工程量", "综合单价", "费率", SUM("综合合价") AS "合价")"
                R"( FROM "其他_计日工" WHERE "Mark" = '' OR "Mark" IS NULL)"
                R"( GROUP BY "名称", "单位", "综合单价", "费率" ORDER BY "名称", "单位", "综合单价", "费率")");
  const UnitRows row(unit, rows, std::string(kDayWorkTable));
  for (rows.first(); !rows.eof(); rows.next()) {
    const double amount = row.Number("合价");
    // The sum is tested, not the single items: amounts of 50 and -50 in one group drop the line,
    // in a tender too.
    if (amount == 0.0) continue;
    ++counter;
    DayWorkItem item;
    item.code = std::to_string(counter);
    item.name = row.Text("名称");
    item.unit = row.Text("单位");
    item.price = job.IsTender() ? "0" : PriceWithRate(row.Number("综合单价"), row.Number("费率"));
    item.quantity = FloatToStr(row.Number("工程量"));
    item.amount = job.IsTender() ? "0" : FloatToStr(amount);
    AppendDayWorkRow(group, item, fee_kind);
  }
}

void WriteDayWorkSection(const ExportContext& job, UnitContext& unit, platform::xml::Node section) {
  if (!DbTableExists(unit.WorkDbFile(), kDayWorkTable)) {
    DbOpenFailed("打开库出错", unit.WorkDbFile(), kDayWorkTable);
    return;
  }
  int fee_kind = 1;  // set by the headings, carried from one group into the next
  // The summary group (取费标准ID 0) first, then a group per fee standard; a fee standard whose ID is 0
  // (the key "0", or a key without leading digits) gets the summary rows once more.
  for (std::size_t i = 0; i <= unit.fee_standards.size(); ++i) {
    // Null only in the first pass, where the id is 0, so the else branch below has a fee standard
    // to read.
    const FeeStandardLine* fee_standard = i == 0 ? nullptr : &unit.fee_standards[i - 1];
    const std::int32_t id = fee_standard ? fee_standard->id : 0;
    platform::xml::Node group = section.AddChild(exchange_format::day_work::kGroup);
    SetInteger(group, exchange_format::fee_standard::kId, id);
    if (id == 0) {
      // A fresh counter makes a repeated summary start at 1 again; the fixed kind 1 keeps headings
      // from affecting it.
      int counter = 0;
      WriteDayWorkRows(job, unit, group, 1, counter);
    } else {
      WriteFeeStandardGroup(job, unit, group, fee_standard->fee_table_key, fee_kind);
    }
  }
}

}  // namespace xml_export
