// The measures of a unit (措施项目), one fee-standard block after another. The unit-price measures
// (技术措施部分) become rows of 措施表: a section row per fee standard, the measure groups as division
// rows and their bill items with description rows (on a control-price import with resource analysis
// and quotas). Each lump-sum measure (其他措施部分) becomes a row of 招标费率表 and one of 招标_总价措施.
#include <memory>
#include <string>

#include "bidform/bill_rows.h"
#include "bidform/import_context.h"
#include "common/column_map.h"
#include "common/exchange_format.h"
#include "platform/db/transaction.h"
#include "platform/xml.h"

namespace {

using FeeSection = bidform::FeeStandardLookup::FeeSection;

// The unit-price measures of one block: its section row when it has any, then each measure group (a
// child with 序号) as a division row followed by its items, and the items placed directly. Only items
// inside a group can be marked 主要项目. The first quota of an item names the item row's fee table.
void ImportUnitPriceMeasures(bidform::ImportContext& import, bidform::BillRows& rows,
                             platform::xml::Node measures, const FeeSection& section) {
  const auto children = measures.Children();
  if (children.empty()) return;
  rows.AppendHeading("", section.section_name, "段", &section.fee_table);
  bidform::BillItemStyle in_group;
  in_group.marks_main_item = true;
  in_group.quota_fee_name_flag = 0;
  bidform::BillItemStyle placed_directly;
  placed_directly.quota_fee_name_flag = 0;
  for (const platform::xml::Node child : children) {
    if (!child.HasAttribute(exchange_format::measures::kSeq)) {
      rows.AppendItem(child, placed_directly);
      continue;
    }
    AttributeReader read(child, import.ImportReport);
    const std::string number = read.Required(exchange_format::measures::kSeq);
    rows.AppendHeading(number, read.Required(exchange_format::measures::kName), "部", &section.fee_table);
    for (const platform::xml::Node item : child.Children()) rows.AppendItem(item, in_group);
  }
}

const ColumnMap kLumpSumColumns{
    {"序号", exchange_format::measures::kSeq},
    {"单位", exchange_format::measures::kUnit},
    {"费用代号", exchange_format::measures::kFeeCode},
    {"计算基础", exchange_format::measures::kBasis, AttributePresence::kIfPresent},
    {"费用类别", exchange_format::measures::kCategory},
    {"备注", exchange_format::measures::kRemark}};

// The lump-sum measures of one block, each a row of 招标费率表 and one of 招标_总价措施. Values are
// assigned as text and converted by the columns' types.
void ImportLumpSumMeasures(bidform::ImportContext& import, RowWriter& rates, RowWriter& lump_sums,
                           platform::xml::Node measures, const std::string& section) {
  for (const platform::xml::Node measure : measures.Children()) {
    AttributeReader read(measure, import.ImportReport);
    const std::string name = read.Required(exchange_format::measures::kName);
    const std::string rate = read.Required(exchange_format::measures::kRate);
    rates.Append();
    rates.Set("名称", name);
    rates.Set("费率", rate);
    rates.Set("取费信息", section);
    rates.Set("标志", "措施");
    rates.Post();

    lump_sums.Append();
    lump_sums.Set("名称", name);
    lump_sums.Set("费率", rate);
    kLumpSumColumns.Write(read, lump_sums);
    lump_sums.Set("专业取费", section);
    lump_sums.Post();
  }
}

}  // namespace

void bidform::ImportMeasureSection(bidform::ImportContext& import, const std::string& unit_dir,
                                   platform::xml::Node measures) {
  if (!measures) return;
  bidform::BillRows rows(import, unit_dir, "措施表");
  if (!rows.is_open()) return;
  auto rates = OpenSectionTable(import.SqConDw, "招标费率表", import.ImportReport, "Sort");
  if (!rates) return;
  auto lump_sums = OpenSectionTable(import.SqConDw, "招标_总价措施", import.ImportReport, "Sort");
  if (!lump_sums) return;
  const IniSnapshot mapping(import.MappingIniPath);
  const bidform::FeeStandardLookup lookup(unit_dir, mapping);

  platform::db::Transaction transaction(import.SqConDw);
  for (const platform::xml::Node block : measures.Children()) {
    const std::string id = AttributeReader(block, import.ImportReport).Required(exchange_format::fee_standard::kId);
    const FeeSection section = lookup.SectionOfFeeStandard(id);
    rows.RestartItemCounter();
    // The unit as a whole has no unit-price measures of its own.
    if (id != bidform::FeeStandardLookup::kWholeUnitId)
      ImportUnitPriceMeasures(import, rows, block.Child(exchange_format::measures::kUnitPricePart), section);
    ImportLumpSumMeasures(import, *rates, *lump_sums, block.Child(exchange_format::measures::kLumpSumPart), section.section_name);
  }
  rows.KeyRowsByRowid();
  transaction.commit();
}
