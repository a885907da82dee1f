// The rows below a bill item or a nested division: in quota mode the quotas of one item (Mark 定额),
// in division mode everything under a division below the first level (its sub-divisions, items and
// their description rows, and on a control-price import the items' analyses and quotas).
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bidform/bill_rows.h"
#include "bidform/import_context.h"
#include "bidform/import_support.h"
#include "bidform/quota_lookups.h"
#include "bidform/resource_index.h"
#include "common/exchange_format.h"
#include "common/expr.h"
#include "common/material_memo.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "platform/db/value.h"
#include "platform/xml.h"
#include "platform/xml_walker.h"

namespace {

using platform::db::DataSet;
using platform::db::Field;
using platform::xml::Node;
namespace bill = exchange_format::bill;

// A consumption detail matches a main material or an equipment row when their prices agree this close.
constexpr double kInfoPriceTolerance = 0.0001;
// The machine operator's code; units whose 工料机 lacks it carry the operator under its name instead.
constexpr std::string_view kMachineOperatorCode = "000301001";
constexpr std::string_view kMachineOperatorName = "机械台班人工费";

// The price attributes of an item or a quota, read once each, and the columns of both row kinds that
// take them.
namespace bill_item = exchange_format::bill_item;
constexpr std::array<std::string_view, 10> kPriceAttributes = {bill_item::kUnitPrice,
                                                               bill_item::kLabourPrice,
                                                               bill_item::kMaterialPrice,
                                                               bill_item::kMachinePrice,
                                                               bill_item::kMainMaterialPrice,
                                                               bill_item::kEquipmentPrice,
                                                               bill_item::kOverhead,
                                                               bill_item::kProfit,
                                                               bill_item::kTotal,
                                                               bill_item::kProvisionalPrice};
constexpr std::array<std::string_view, 10> kPriceColumns = {
    "汇总_综合单价", "汇总_人工费", "汇总_材料费", "汇总_机械费",   "主材费",
    "设备费",        "汇总_管理费", "汇总_利润",   "汇总_综合合价", "汇总_暂估价"};
constexpr std::size_t kMainMaterialPrice = 4;
constexpr std::size_t kEquipmentPrice = 5;

// A quota row carries its unit prices again as its base and quota prices.
struct QuotaPriceColumn {
  std::size_t attribute;  // index into kPriceAttributes
  std::string_view column;
};
constexpr std::array<QuotaPriceColumn, 7> kQuotaPriceColumns = {{{0, "基价"},
                                                                 {1, "人工费"},
                                                                 {2, "材料费"},
                                                                 {3, "机械费"},
                                                                 {1, "定额人工费"},
                                                                 {2, "定额材料费"},
                                                                 {3, "定额机械费"}}};

using Prices = std::array<std::string, kPriceAttributes.size()>;

Prices ReadPrices(const AttributeReader& read) {
  Prices prices;
  for (std::size_t i = 0; i < prices.size(); ++i) prices[i] = read.Required(kPriceAttributes[i]);
  return prices;
}

// Numbers written back as text take the general form of at most 15 significant digits.
std::string NumberText(double value) { return platform::db::FormatNumber(value); }

// The host's own unit characters: U+E001 for cubic metres, "㎡" for square metres (also in place of
// the older U+E000).
std::string NormalisedUnit(std::string unit) {
  ReplaceAll(unit, "m3", "\uE001");
  ReplaceAll(unit, "m2", "㎡");
  ReplaceAll(unit, "\uE000", "㎡");
  return unit;
}

// The unit without its multiple: "100\uE001" gives "\uE001", "1000kg" gives "kg".
std::string StandardUnit(std::string unit) {
  for (std::string_view multiple : {"1000", "100", "10"}) ReplaceAll(unit, multiple, "");
  return unit;
}

// The multiple at the start of the unit as the file writes it ("100m3" gives 100); 1 when there is none.
double UnitFactor(std::string_view unit) {
  double factor = LeadingNumber(unit);
  return factor == 0 ? 1 : factor;
}

// The price per unit of consumption that a detail's 信息价 is compared with: the quota's price
// divided by the consumption (the price itself for no consumption). Compared as its number text, and
// a text not above "0" byte-wise (empty, "0", negative) counts as 0.
double PricePerConsumption(double price, double consumption) {
  std::string text = NumberText(consumption != 0 ? price / consumption : price);
  return text > "0" ? LeadingNumber(text) : 0;
}

// A quota's memo line of a 工料机 row: its own fields, with the consumption and the kind given.
MaterialMemoLine ResourceLine(const bidform::ResourceRow& row, std::string_view line_kind,
                              std::string quantity, std::string kind) {
  MaterialMemoLine line;
  line.line_kind = line_kind;
  line.code = row.code;
  line.name = row.name;
  line.unit = row.unit;
  line.base_price = row.base_price;
  line.quantity = std::move(quantity);
  line.three_materials = row.three_materials;
  line.supplier = row.supplier;
  line.kind = std::move(kind);
  return line;
}

// Appends the rows of one ImportQuotaRows call chain to the caller's data set. Nested divisions and
// an item's quotas are imported by the same object, with the same counters and column handles.
class QuotaRowsImport {
 public:
  QuotaRowsImport(bidform::ImportContext& import, DataSet& target, const std::string& unit_dir,
                  const std::string& table_name, int& item_counter, int& sort_counter)
      : import_(import),
        target_(target),
        unit_dir_(unit_dir),
        table_name_(table_name),
        item_counter_(item_counter),
        sort_counter_(sort_counter),
        lookups_(bidform::QuotaLookupsFor(import, unit_dir)),
        control_price_(import.BidFormMode == BidFormMode::ImportControlPrice),
        layout_(MemoLayoutFor(import.host_is_v17, import.ini_says_v16)),
        sort_(target.field("Sort")),
        item_no_(target.field("OO")),
        code_(target.field("编号")),
        name_(target.field("名称")),
        unit_(target.field("单位")),
        standard_unit_(target.field("标准单位")),
        quantity_(target.field("工程量")),
        standard_quantity_(target.field("标准工程量")),
        fee_table_(target.field("取费信息")),
        note_(target.field("附注信息")),
        mark_(target.field("Mark")),
        materials_(target.field("材料")),
        places_(import.BillPlaces) {
    if (places_ != nullptr) key_.emplace(target.field("KEY"));
    if (target.has_field("定额专业")) quota_standard_.emplace(target.field("定额专业"));
    for (std::size_t i = 0; i < kPriceColumns.size(); ++i)
      price_columns_.push_back(target.field(kPriceColumns[i]));
    for (const auto& column : kQuotaPriceColumns) quota_price_columns_.push_back(target.field(column.column));
  }

  // Each call keeps its own copy of the fee-name flag: a nested call never changes its caller's.
  void ImportQuotas(Node quotas, int fee_name_flag);
  void ImportDivision(Node division, int fee_name_flag);

 private:
  void ImportQuota(Node quota, int& fee_name_flag, int owner_row);
  std::string ConsumptionMemo(Node quota, const Prices& prices);
  void AddComponents(const bidform::ResourceRow& resource, MaterialMemoWriter& memo);
  void AppendSubDivisionRow(Node division, int fee_name_flag);
  void ImportItem(Node item, int& fee_name_flag, int owner_row);
  // `fee` is the 取费信息 the row ends with, which places a row of 清单表 placed as written.
  void AppendRow(std::string_view mark, std::string_view fee = {});
  // Posts the row; the texts a column could not take go to the report while the element they came
  // from is the one being read.
  void Post() {
    target_.post();
    if (!target_.conversion_issues().empty()) import_.ImportReport.TakeUnconverted(target_);
  }
  int OwnerRow();
  void NameOwnerFeeTable(int& fee_name_flag, int owner_row, const std::string& fee_table);

  bidform::ImportContext& import_;
  DataSet& target_;
  const std::string& unit_dir_;
  const std::string& table_name_;
  int& item_counter_;
  int& sort_counter_;
  std::shared_ptr<bidform::QuotaImportLookups> lookups_;
  bool control_price_;
  MemoLayout layout_;
  Field sort_, item_no_, code_, name_, unit_, standard_unit_, quantity_, standard_quantity_, fee_table_,
      note_, mark_, materials_;
  std::optional<Field> quota_standard_;
  bidform::BillRowPlaces* places_;
  std::optional<Field> key_;
  std::vector<Field> price_columns_;
  std::vector<Field> quota_price_columns_;
};

// The row that a call's first quota or item names its fee table in: the row the caller wrote last
// before the call, a division row or a measure item row, passing over the item's description rows.
// -1 when the target has no such row.
int QuotaRowsImport::OwnerRow() {
  for (int position = target_.record_count() - 1; position >= 0; --position) {
    target_.move_to(position);
    if (mark_.as_text() != "描述") return position;
  }
  return -1;
}

// The first quota or item of a call whose flag is 0 writes its fee table into the owner row and
// sets the flag; the later ones leave the row as it is.
void QuotaRowsImport::NameOwnerFeeTable(int& fee_name_flag, int owner_row, const std::string& fee_table) {
  if (fee_name_flag != 0) return;
  fee_name_flag = 1;
  if (owner_row < 0) return;
  target_.move_to(owner_row);
  target_.edit();
  fee_table_.set_text(fee_table);
  Post();
}

void QuotaRowsImport::AppendRow(std::string_view mark, std::string_view fee) {
  target_.append();
  ++sort_counter_;
  if (places_ != nullptr) {
    sort_.set_text(std::to_string(places_->Sort(sort_counter_, mark, fee)));
    key_->set_int64(places_->NextKey());
  } else {
    sort_.set_text(std::to_string(sort_counter_));
  }
  mark_.set_text(mark);
}

void QuotaRowsImport::ImportQuotas(Node quotas, int fee_name_flag) {
  int owner_row = fee_name_flag == 0 ? OwnerRow() : -1;
  for (Node quota : quotas.Children()) ImportQuota(quota, fee_name_flag, owner_row);
}

void QuotaRowsImport::ImportQuota(Node quota, int& fee_name_flag, int owner_row) {
  AttributeReader read(quota, import_.ImportReport);
  std::string fee_table = lookups_->QuotaFeeTable(read.Required("取费标准ID"));
  NameOwnerFeeTable(fee_name_flag, owner_row, fee_table);
  std::string standard = lookups_->QuotaStandardName(read.Required("定额库编号"));
  std::string library_code = read.Required("标准编码");
  if (const std::string* library_fee_table = lookups_->LibraryFeeTable(standard, library_code))
    fee_table = *library_fee_table;

  std::string unit = read.Required("单位");
  std::string normalised_unit = NormalisedUnit(unit);
  std::string quantity = read.Required("工程量");
  // A quantity that is no number ("12 m3", "abc") is kept as written and named; the standard quantity
  // is what the formula gives all the same ("12 m3" reads as 12, "abc" as 0, an overlong text is
  // refused and gives none).
  const bool no_number = IsNoNumber(quantity);
  if (no_number) import_.ImportReport.NoteIfNotNumber(target_.table(), "工程量", quantity);
  std::string standard_quantity;
  std::string refusal;
  if (!ExprEvaluate(quantity + "*" + NumberText(UnitFactor(unit)), standard_quantity, true, refusal) &&
      !no_number)
    import_.ImportReport.NoteUnconverted(target_.table(), "标准工程量", quantity);
  Prices prices = ReadPrices(read);

  // A quota row takes no item number: OO numbers the items of a section 1, 2, 3 ..., the 序号 that the
  // summary tables copy from it.
  AppendRow("定额");
  code_.set_text(read.Required("编码"));
  name_.set_text(read.Required("名称"));
  unit_.set_text(normalised_unit);
  standard_unit_.set_text(StandardUnit(normalised_unit));
  quantity_.set_text(quantity);
  standard_quantity_.set_text(standard_quantity);
  for (std::size_t i = 0; i < prices.size(); ++i) price_columns_[i].set_text(prices[i]);
  for (std::size_t i = 0; i < kQuotaPriceColumns.size(); ++i)
    quota_price_columns_[i].set_text(prices[kQuotaPriceColumns[i].attribute]);
  fee_table_.set_text(fee_table);
  if (quota_standard_) quota_standard_->set_text(standard);
  if (control_price_) materials_.set_text(ConsumptionMemo(quota, prices));
  Post();
}

// The resources a quota consumes, each followed by its components, one line each with CR LF between.
std::string QuotaRowsImport::ConsumptionMemo(Node quota, const Prices& prices) {
  MaterialMemoWriter memo(layout_, MemoBreaks::kBetweenLines);
  if (!quota.Child(bill::kConsumptionLine)) return memo.text();
  bidform::ResourceIndex& resources = lookups_->Resources();
  double main_material_price =
      LeadingNumber(NumberText(LeadingNumber(prices[kMainMaterialPrice])));
  double equipment_price =
      LeadingNumber(NumberText(LeadingNumber(prices[kEquipmentPrice])));
  for (Node detail : quota.Children()) {
    AttributeReader read(detail, import_.ImportReport);
    std::string code = read.Required(bill::kResourceCode);
    std::string consumption = read.Required(bill::kConsumption);
    double amount = LeadingNumber(consumption);
    // The same code may stand for several rows (one per price); the price tells them apart.
    const bidform::ResourceRow* resource = resources.FirstPricedNear(
        code, "主材", PricePerConsumption(main_material_price, amount), kInfoPriceTolerance);
    if (!resource)
      resource = resources.FirstPricedNear(code, "设备", PricePerConsumption(equipment_price, amount),
                                           kInfoPriceTolerance);
    if (!resource) resource = resources.First(code);
    if (!resource) continue;
    memo.Add(ResourceLine(*resource, kMemoResourceLine, consumption, resource->mark));
    AddComponents(*resource, memo);
  }
  return memo.text();
}

// The components of a mix or a machine. A machine's components are marked 机材 in the memo and in
// 工料机, so that they are counted with the machine and not as plain labour or material.
void QuotaRowsImport::AddComponents(const bidform::ResourceRow& resource, MaterialMemoWriter& memo) {
  if (resource.components.empty()) return;
  bidform::ResourceIndex& resources = lookups_->Resources();
  const bool machine = resource.mark == "机械";
  for (const std::string& line : SplitLines(resource.components)) {
    auto equals = line.find('=');
    std::string_view code = std::string_view(line).substr(0, equals == std::string::npos ? 0 : equals);
    std::string amount = NumberText(LeadingNumber(
        equals == std::string::npos ? std::string_view() : std::string_view(line).substr(equals + 1)));
    const bidform::ResourceRow* component = resources.First(code);
    if (!component && code == kMachineOperatorCode)
      component = resources.FirstNameContaining(kMachineOperatorName);
    if (!component) continue;
    std::string kind = machine ? "机材" : component->mark;
    memo.Add(ResourceLine(*component, kMemoComponentLine, amount, kind));
    if (kind == "机材") resources.SetMark(component->code, kind);
  }
}

// Divisions nest as deep as the file nests them. Each level keeps its own fee-name flag, which a
// nested division starts from but never changes, and the row its first item names its fee table in.
void QuotaRowsImport::ImportDivision(Node division, int fee_name_flag) {
  struct Level {
    int fee_name_flag;
    int owner_row;
  };
  auto enter = [&](int flag) { return Level{flag, flag == 0 ? OwnerRow() : -1}; };
  platform::xml::WalkElements(division, enter(fee_name_flag),
                              [&](Node child, Level& level, int) -> std::optional<Level> {
                                if (!child.HasAttribute("编号")) {
                                  ImportItem(child, level.fee_name_flag, level.owner_row);
                                  return std::nullopt;
                                }
                                const int flag = level.fee_name_flag;
                                AppendSubDivisionRow(child, flag);
                                return enter(flag);
                              });
}

// With the flag 0 the division's first item names the row's fee table once it is imported.
void QuotaRowsImport::AppendSubDivisionRow(Node division, int fee_name_flag) {
  AttributeReader read(division, import_.ImportReport);
  AppendRow("部", places_ != nullptr && fee_name_flag == 0 ? FeeTableOfFirstItem(*lookups_, division) : "");
  code_.set_text("");
  name_.set_text(read.Required("名称"));
  Post();
}

void QuotaRowsImport::ImportItem(Node item, int& fee_name_flag, int owner_row) {
  AttributeReader read(item, import_.ImportReport);
  std::string fee_table = lookups_->ItemFeeTable(read.Required("取费标准ID"));
  NameOwnerFeeTable(fee_name_flag, owner_row, fee_table);
  // The name holds the item's name and then one line per feature; each feature becomes a
  // description row right after the item.
  std::vector<std::string> lines = SplitLines(read.Required("名称"));
  ++item_counter_;
  AppendRow("项", fee_table);
  item_no_.set_text(std::to_string(item_counter_));
  code_.set_text(read.Required("编码"));
  name_.set_text(lines.empty() ? std::string() : lines.front());
  unit_.set_text(read.Required("单位"));
  const std::string quantity = read.Required("工程量");
  import_.ImportReport.NoteIfNotNumber(target_.table(), "工程量", quantity);
  quantity_.set_text(quantity);
  Prices prices = ReadPrices(read);
  for (std::size_t i = 0; i < prices.size(); ++i) price_columns_[i].set_text(prices[i]);
  fee_table_.set_text(fee_table);
  if (RequiredBoolean(read, "主要清单")) note_.set_text("主要项目");
  // The analysis goes into the row before it is posted: one INSERT, not an INSERT and an UPDATE.
  if (control_price_) ImportItemAnalysis(import_, target_, unit_dir_, table_name_, item.Child(bill::kAnalysis));
  Post();
  for (std::size_t i = 1; i < lines.size(); ++i) {
    AppendRow("描述");
    name_.set_text(lines[i]);
    Post();
  }
  if (control_price_) {
    if (Node quotas = item.Child("定额")) ImportQuotas(quotas, fee_name_flag);
  }
}

}  // namespace

void bidform::ImportQuotaRows(bidform::ImportContext& import, platform::db::DataSet& target,
                              const std::string& unit_dir, int fee_name_flag, int& item_counter,
                              platform::xml::Node element, const std::string& table_name, int& sort_counter,
                              int quota_mode) {
  if (!target.is_open()) target.open();
  QuotaRowsImport rows(import, target, unit_dir, table_name, item_counter, sort_counter);
  if (quota_mode == 1)
    rows.ImportQuotas(element, fee_name_flag);
  else
    rows.ImportDivision(element, fee_name_flag);
  // Texts that a column could not take go to the import's report, as a RowWriter hands them over.
  import.ImportReport.TakeUnconverted(target);
}
