#include "bidform/bill_rows.h"

#include <utility>

#include "bidform/import_context.h"
#include "bidform/quota_lookups.h"
#include "common/exchange_format.h"
#include "common/text_helpers.h"
#include "platform/db/column_type.h"

namespace bidform {

namespace {

namespace bill_item = exchange_format::bill_item;

// The columns of an item row that take an attribute of the bill item as it stands; 单位 and 工程量
// fill their standard columns as well. Each attribute is read once.
struct AttributeColumns {
  std::string_view attribute;
  std::string_view column;
  std::string_view second_column;
};
constexpr AttributeColumns kItemColumns[] = {
    {bill_item::kCode, "编号", {}},
    {bill_item::kUnit, "单位", "标准单位"},
    {bill_item::kQuantity, "工程量", "标准工程量"},
    {bill_item::kUnitPrice, "汇总_综合单价", {}},
    {bill_item::kLabourPrice, "汇总_人工费", {}},
    {bill_item::kMaterialPrice, "汇总_材料费", {}},
    {bill_item::kMachinePrice, "汇总_机械费", {}},
    {bill_item::kMainMaterialPrice, "主材费", {}},
    {bill_item::kEquipmentPrice, "设备费", {}},
    {bill_item::kOverhead, "汇总_管理费", {}},
    {bill_item::kProfit, "汇总_利润", {}},
    {bill_item::kTotal, "汇总_综合合价", {}},
    {bill_item::kProvisionalPrice, "汇总_暂估价", {}},
};

// Hands the places of the bill rows to the quota-row import for the length of one call.
class PlacesLent {
 public:
  PlacesLent(bidform::ImportContext& import, BillRowPlaces* places) : import_(import) {
    import_.BillPlaces = places;
  }
  ~PlacesLent() { import_.BillPlaces = nullptr; }
  PlacesLent(const PlacesLent&) = delete;
  PlacesLent& operator=(const PlacesLent&) = delete;

 private:
  bidform::ImportContext& import_;
};

}  // namespace

bool SectionStartRule::Begins(std::string_view mark, std::string_view fee) {
  const bool begins = !any_ || fee != fee_ || (mark != mark_ && mark_ != "部");
  if (begins) {
    any_ = true;
    fee_ = std::string(fee);
    mark_ = std::string(mark);
  }
  return begins;
}

int BillRowPlaces::Sort(int number, std::string_view mark, std::string_view fee) {
  if ((mark == "项" || mark == "部") && rule_.Begins(mark, fee)) ++starts_;
  return number + starts_;
}

BillRows::BillRows(bidform::ImportContext& import, std::string unit_dir, std::string table)
    : import_(import),
      unit_dir_(std::move(unit_dir)),
      table_(std::move(table)),
      control_price_(import.BidFormMode == ::BidFormMode::ImportControlPrice),
      writer_(OpenSectionTable(import.SqConDw, table_, import.ImportReport, "Sort")) {}

RowWriter& BillRows::Rows() {
  // The quota-row import may leave the data set closed after a nested division; it is read again
  // before the next row.
  if (!writer_->rows().is_open()) writer_->rows().open();
  return *writer_;
}

bool BillRows::PlaceRowsAsWritten() {
  auto any_row =
      import_.SqConDw.prepare("SELECT 1 FROM " + platform::db::QuoteIdentifier(table_) + " LIMIT 1");
  if (any_row.step()) return false;
  places_ = std::make_unique<BillRowPlaces>();
  return true;
}

RowWriter& BillRows::AppendNumbered(std::string_view mark, std::string_view fee) {
  RowWriter& rows = Rows();
  rows.Append();
  ++sort_counter_;
  if (places_) {
    rows.SetNumber("Sort", places_->Sort(sort_counter_, mark, fee));
    rows.SetInteger("KEY", places_->NextKey());
  } else {
    rows.SetNumber("Sort", sort_counter_);
  }
  rows.Set("Mark", mark);
  return rows;
}

void BillRows::AppendHeading(std::string_view number, std::string_view name, std::string_view mark,
                             const std::string* fee_table) {
  RowWriter& rows = AppendNumbered(mark, fee_table != nullptr ? std::string_view(*fee_table) : std::string_view());
  rows.Set("编号", number);
  rows.Set("名称", name);
  if (fee_table != nullptr) rows.Set("取费信息", *fee_table);
  rows.Post();
}

void BillRows::AppendItem(platform::xml::Node item, const BillItemStyle& style) {
  AttributeReader read(item, import_.ImportReport);
  const bool main_item = style.marks_main_item && RequiredBoolean(read, bill_item::kMainItem);
  const std::vector<std::string> lines = SplitLines(read.Required(bill_item::kName));

  ++item_counter_;
  RowWriter& rows =
      AppendNumbered("项", style.fee_table != nullptr ? std::string_view(*style.fee_table) : std::string_view());
  if (style.numbered) rows.SetInteger("OO", item_counter_);
  for (const auto& mapping : kItemColumns) {
    const std::string value = read.Required(mapping.attribute);
    if (mapping.attribute == bill_item::kQuantity) import_.ImportReport.NoteIfNotNumber(table_, mapping.column, value);
    rows.Set(mapping.column, value);
    if (!mapping.second_column.empty()) rows.Set(mapping.second_column, value);
  }
  if (style.fee_table != nullptr) rows.Set("取费信息", *style.fee_table);
  if (main_item) rows.Set("附注信息", "主要项目");
  // The first line of 名称 names the item; every further line describes it in a row of its own.
  rows.Set("名称", lines.empty() ? std::string() : lines.front());
  // The analysis goes into the row before it is posted: one INSERT, not an INSERT and an UPDATE.
  if (control_price_) ImportItemAnalysis(import_, rows.rows(), unit_dir_, table_, item.Child(exchange_format::bill::kAnalysis));
  rows.Post();
  AppendDescriptions(lines);

  if (!control_price_) return;
  const PlacesLent lent(import_, places_.get());
  if (const platform::xml::Node quotas = item.Child("定额"))
    ImportQuotaRows(import_, Rows().rows(), unit_dir_, style.quota_fee_name_flag, item_counter_, quotas,
                    table_, sort_counter_, 1);
}

void BillRows::AppendDescriptions(const std::vector<std::string>& lines) {
  for (size_t i = 1; i < lines.size(); ++i) {
    RowWriter& rows = AppendNumbered("描述", {});
    rows.Set("名称", lines[i]);
    rows.Post();
  }
}

void BillRows::KeyRowsByRowid() {
  import_.SqConDw.exec("UPDATE " + platform::db::QuoteIdentifier(table_) + " SET \"KEY\"=rowid");
}

void BillRows::ImportNestedDivision(std::string_view name, platform::xml::Node division) {
  // The quota-row import names the row's fee table after its first item; the places need it now.
  std::string named_fee;
  if (places_) named_fee = FeeTableOfFirstItem(*QuotaLookupsFor(import_, unit_dir_), division);
  RowWriter& rows = AppendNumbered("部", named_fee);
  rows.Set("编号", "");
  rows.Set("名称", name);
  rows.Post();
  const PlacesLent lent(import_, places_.get());
  ImportQuotaRows(import_, Rows().rows(), unit_dir_, 0, item_counter_, division, table_, sort_counter_, 0);
}

}  // namespace bidform
