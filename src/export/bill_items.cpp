/*
 * Turns rows of a bill table into item and quota elements. Open loads the resource codes and the
 * analysis filter, and has to run before the writing calls that look them up. WriteItem creates an
 * item's element and remembers its quota and analysis nodes with its fee standard; each later
 * WriteQuota hangs its quota there until another item is written or ForgetItem is called. Rows are
 * read through one shared cursor, so the caller's walk decides which item a quota belongs to. Memo
 * text is decoded into lines that feed both the base sums and the detail lines.
 */
#include "export/bill_items.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/db_helpers.h"
#include "common/exchange_format.h"
#include "common/material_memo.h"
#include "common/number_forms.h"
#include "common/text_helpers.h"
#include "export/quota_helpers.h"
#include "export/xml_elements.h"
#include "platform/text.h"

namespace xml_export {

namespace {

namespace bill = exchange_format::bill;
namespace bill_item = exchange_format::bill_item;

std::string Rounded(const UnitRows& row, const UnitColumn& column) {
  return FormatRounded(row.Number(column), 2);
}

// Replaces only empty text: an amount that is already there, even one of blanks, passes through
// unchanged.
std::string OrZero(std::string text) { return text.empty() ? "0" : text; }

// The price split of a row, in the attribute order of items and quotas.
constexpr std::pair<std::string_view, std::string_view> kPriceSplit[] = {
    {bill_item::kLabourPrice, "人工费"},
    {bill_item::kMaterialPrice, "附材费"},
    {bill_item::kMachinePrice, "机械费"},
    {bill_item::kMainMaterialPrice, "主材费"},
    {bill_item::kEquipmentPrice, "设备费"},
    {bill_item::kOverhead, "管理费"},
    {bill_item::kProfit, "利润"},
    {bill_item::kProvisionalPrice, "暂估价"},
};

void SetBaseSums(platform::xml::Node element, const BaseSums& sums) {
  element.SetAttribute(bill_item::kLabourBase, sums.labour);
  element.SetAttribute(bill_item::kMaterialBase, sums.material);
  element.SetAttribute(bill_item::kMachineBase, sums.machinery);
  element.SetAttribute(bill_item::kMainMaterialBase, sums.main_material);
  element.SetAttribute(bill_item::kEquipmentBase, sums.equipment);
}

// Expands kPriceSplit into columns in the table's own order, so that split[i] always belongs to
// the attribute kPriceSplit[i].first. A price added to the table gets its column without a change
// here.
template <std::size_t... Index>
std::array<UnitColumn, sizeof...(Index)> PriceSplitColumns(std::index_sequence<Index...>) {
  return {UnitColumn(kPriceSplit[Index].second)...};
}

}  // namespace

struct BillItemWriter::Columns {
  UnitColumn code{"编号"}, name{"名称"}, unit{"单位"}, quantity{"工程量"}, unit_price{"综合单价"},
      total{"综合合价"}, memo{"材料"}, notes{"附注信息"}, mark{"Mark"}, formula{"公式"},
      overhead_rate{"管理费率"}, profit_rate{"利润率"};
  std::array<UnitColumn, std::size(kPriceSplit)> split =
      PriceSplitColumns(std::make_index_sequence<std::size(kPriceSplit)>());
};

namespace {

// A quota's fee rate: the table's own rate column when it has one, else the rate in its formula memo.
std::string QuotaRate(const UnitRows& row, const UnitColumn& column, const UnitColumn& formula,
                      std::string_view fee_name) {
  // A table that has the rate column decides alone: the formula memo is not consulted even where
  // the cell is empty.
  if (row.Has(column)) return OrZero(Rounded(row, column));
  return OrZero(FormatRateText(row.Text(formula), fee_name));
}

}  // namespace

std::string ExchangeUnit(const ExportContext& job, const std::string& stored) {
  if (platform::Trim(stored).empty()) return {};
  // The lookup takes the stored text untrimmed, and an unmapped unit is returned with any blanks
  // around it.
  const std::string mapped = job.mapping.Read("单位", stored);
  return mapped.empty() ? stored : mapped;
}

// The job and the unit are held by reference and must outlive the writer.
BillItemWriter::BillItemWriter(const ExportContext& job, UnitContext& unit)
    : job_(job), unit_(unit), columns_(std::make_unique<Columns>()) {}

// Defined here because destroying the unique_ptr needs the complete Columns, which the header only
// declares.
BillItemWriter::~BillItemWriter() = default;

bool BillItemWriter::Open() {
  constexpr std::string_view kResources = "工料机";
  platform::db::DataSet rows;
  if (!DbOpenTable(unit_.work_db, rows, kResources, "Sort")) return false;
  const UnitRows row(unit_, rows, std::string(kResources));
  const UnitColumn code("编号"), supplier("供应方");
  // emplace never overwrites, so the lowest Sort wins for a repeated code: if the first row of a
  // code says 甲供 and a later one does not, the code stays employer-supplied.
  for (rows.first(); !rows.eof(); rows.next())
    employer_supplies_.emplace(platform::Trim(row.Text(code)), ContainsText(row.Text(supplier), "甲供"));

  const std::string filter = job_.mapping.Read("工料机分析明细过滤项目", "费用名称");
  // A filter "A|B" becomes two names; one without a bar is taken whole as a single name.
  analysis_filter_ = ContainsText(filter, "|") ? SplitText(filter, "|") : std::vector<std::string>{filter};
  return true;
}

// Testing has a side effect: each call on such a row notes it in the unit, so a row should be
// tested once per export.
bool BillItemWriter::LeftOutAsNoNumber(const UnitRows& row, std::string_view kind) const {
  const std::string quantity = row.Text(columns_->quantity);
  if (!IsNoNumber(quantity)) return false;
  unit_.NoteItemLeftOut(row.table(), row.RowNumber(),
                        std::string(kind) + " 编码 " + platform::Trim(row.Text(columns_->code)) + " 名称 " +
                            row.Text(columns_->name) + " 工程量=“" + quantity + "”");
  return true;
}

bool BillItemWriter::LeavesOut(const UnitRows& row) const {
  // A quantity that is there but is no number ("abc", "12 m3") is the user's item that the file
  // cannot carry: every kind of export leaves it out and names it.
  if (LeftOutAsNoNumber(row, "清单项目")) return true;
  // An empty quantity or 0 is an item the host left without one, which only a bid keeps.
  return !job_.IsBid() && LeadingNumber(row.Text(columns_->quantity)) == 0.0;
}

// A mark in the code is enough without the note. The result sets the main-item flag and also
// decides whether a control price without analysis tables shows the item's price split.
bool BillItemWriter::IsMainItem(const UnitRows& row) const {
  const std::string code = platform::Trim(row.Text(columns_->code));
  return ContainsText(platform::Trim(row.Text(columns_->notes)), "主要项目") || ContainsText(code, "*") ||
         ContainsText(code, "★") || ContainsText(code, "◆");
}

// `row` reads wherever the shared cursor stands, so the loop moves the cursor to read the 描述 rows.
// A blank one is skipped without ending the loop: "挖土方" followed by "一类土", "" and "深2m" gives
// three lines of text. The first row with another mark ends it.
std::string BillItemWriter::ItemName(const UnitRows& row) const {
  platform::db::DataSet& rows = row.rows();
  const int item = rows.position();
  std::string name = row.Text(columns_->name);
  for (rows.next(); !rows.eof() && row.Text(columns_->mark) == "描述"; rows.next()) {
    const std::string feature = row.Text(columns_->name);
    if (!platform::Trim(feature).empty()) name += "\r\n" + feature;
  }
  // Without this the caller would read the unit, quantity and prices from the row where the loop
  // stopped.
  rows.move_to(item);
  return name;
}

// The reference stays valid while further units are added, as an unordered_map does not move its
// elements when it grows.
const std::string& BillItemWriter::UnitText(const std::string& stored) {
  auto found = unit_texts_.find(stored);
  if (found == unit_texts_.end()) found = unit_texts_.emplace(stored, ExchangeUnit(job_, stored)).first;
  return found->second;
}

// One condition for the item's analysis lines and for its quotas, so both appear or neither does.
// A bid ignores skip_analysis_tables.
bool BillItemWriter::WritesAnalysis() const {
  return job_.IsBid() || (job_.IsControlPrice() && !job_.skip_analysis_tables);
}

// The cursor must stand on the item row, and the caller has already asked LeavesOut, which is not
// tested again here.
void BillItemWriter::WriteItem(platform::xml::Node parent, const UnitRows& row, std::int32_t fee_standard_id) {
  const bool priced = !job_.IsTender();
  const bool main_item = IsMainItem(row);
  const bool analysis = WritesAnalysis();
  // The analysis memo, decoded once for both the base sums and the analysis lines.
  const std::vector<MaterialMemoLine> memo = (job_.new_standard && priced) || analysis
                                                 ? DecodeMaterialMemo(row.Text(columns_->memo))
                                                 : std::vector<MaterialMemoLine>{};
  // A tender shows zeros throughout. A control price without analysis tables shows the split for
  // main items only, while its unit price and total are still written for the others.
  const bool split_shown = priced && !(job_.IsControlPrice() && job_.skip_analysis_tables && !main_item);

  platform::xml::Node item = parent.AddChild(bill::kItem);
  item.SetAttribute(bill_item::kCode, row.Text(columns_->code));
  item.SetAttribute(bill_item::kName, ItemName(row));
  item.SetAttribute(bill_item::kUnit, UnitText(row.Text(columns_->unit)));
  item.SetAttribute(bill_item::kQuantity, OrZero(row.Rendered(columns_->quantity)));
  item.SetAttribute(bill_item::kUnitPrice, priced ? Rounded(row, columns_->unit_price) : "0");
  for (std::size_t i = 0; i < std::size(kPriceSplit); ++i)
    item.SetAttribute(kPriceSplit[i].first, split_shown ? Rounded(row, columns_->split[i]) : "0");
  item.SetAttribute(bill_item::kTotal, priced ? Rounded(row, columns_->total) : "0");
  // The memo was decoded above whenever this branch sums it; a tender takes the default sums
  // instead.
  if (job_.new_standard) SetBaseSums(item, priced ? SumAnalysisByType(memo) : BaseSums{});
  item.SetAttribute(bill_item::kRemark, "");
  SetInteger(item, exchange_format::fee_standard::kId, fee_standard_id);
  SetBoolean(item, bill_item::kMainItem, main_item);
  item.SetAttribute(bill_item::kLowestPrice, "0");
  item.SetAttribute(bill_item::kHighestPrice, "0");

  // The three children are made now to fix their order, although the quotas arrive with later
  // rows. The features element gets no content here, since ItemName has put the 描述 text into the
  // name.
  quotas_ = item.AddChild(bill::kQuotas);
  item.AddChild(bill::kFeatures);
  analysis_ = item.AddChild(bill::kAnalysis);
  fee_standard_id_ = fee_standard_id;
  item_written_ = true;
  if (analysis) WriteAnalysis(memo);
}

void BillItemWriter::WriteAnalysis(const std::vector<MaterialMemoLine>& memo) {
  for (const MaterialMemoLine& line : memo) {
    platform::xml::Node detail;
    if (line.kind == "费用") {
      const std::string name = platform::Trim(line.name);
      // The whole trimmed name must equal a filter entry; containing one is not enough.
      if (std::find(analysis_filter_.begin(), analysis_filter_.end(), name) != analysis_filter_.end()) continue;
      const std::string price = OrZero(line.price);
      detail = analysis_.AddChild(bill::kAnalysisLine);
      detail.SetAttribute(bill::kResourceCode, "");
      // A fee is written as "code、name", except 综合单价, which goes without its code. A fee counts as
      // one 元 unit, so its price is also its amount.
      detail.SetAttribute(bill::kResourceName, name == "综合单价" ? line.name : line.code + "、" + line.name);
      detail.SetAttribute(bill::kUnit, "元");
      detail.SetAttribute(bill::kQuantity, "1");
      detail.SetAttribute(bill::kPrice, price);
      detail.SetAttribute(bill::kAmount, price);
      continue;
    }
    detail = analysis_.AddChild(bill::kAnalysisLine);
    detail.SetAttribute(bill::kResourceCode, line.code);
    detail.SetAttribute(bill::kResourceName, line.name);
    detail.SetAttribute(bill::kUnit, line.unit);
    detail.SetAttribute(bill::kQuantity, OrZero(line.quantity));
    detail.SetAttribute(bill::kPrice, OrZero(line.price));
    // The amount is worked out here from the memo's quantity and price: 1.5 at 3.333 is 4.9995,
    // which rounds to 5.
    detail.SetAttribute(bill::kAmount, FormatRounded(LeadingNumber(line.quantity) * LeadingNumber(line.price), 2));
  }
}

void BillItemWriter::WriteQuota(const UnitRows& row) {
  // The quantity test stands last because it notes the row: a quota that is dropped anyway, under
  // a left-out item or in a tender, must not be reported as well.
  if (!item_written_ || !WritesAnalysis() || LeftOutAsNoNumber(row, "定额项目")) return;
  platform::xml::Node quota = quotas_.AddChild(bill::kQuota);
  const std::string code = row.Text(columns_->code);
  quota.SetAttribute(bill_item::kCode, code);
  quota.SetAttribute(bill_item::kName, row.Text(columns_->name));
  quota.SetAttribute(bill_item::kUnit, UnitText(row.Text(columns_->unit)));
  quota.SetAttribute(bill_item::kQuantity, OrZero(row.Rendered(columns_->quantity)));
  for (std::size_t i = 0; i < std::size(kPriceSplit); ++i)
    quota.SetAttribute(kPriceSplit[i].first, Rounded(row, columns_->split[i]));
  quota.SetAttribute(bill_item::kUnitPrice, Rounded(row, columns_->unit_price));
  quota.SetAttribute(bill_item::kTotal, Rounded(row, columns_->total));
  quota.SetAttribute(bill_item::kRemark, "");
  std::string standard_code = code;
  // The standard code drops every 换, so "A1-12换" becomes "A1-12", while the code attribute above
  // keeps the text as stored.
  ReplaceAll(standard_code, "换", "");
  quota.SetAttribute(bill_item::kStandardCode, standard_code);
  // The library follows the fee standard of the current item, set by WriteItem; the unit's own
  // number stands in when that standard has none.
  const std::string library = unit_.QuotaLibraryOf(fee_standard_id_);
  quota.SetAttribute(bill_item::kQuotaLibraryNo, library.empty() ? unit_.quota_library_no : library);
  SetInteger(quota, exchange_format::fee_standard::kId, fee_standard_id_);
  // The consumption memo, decoded once for both the base sums and the consumption lines.
  const std::vector<MaterialMemoLine> memo = DecodeMaterialMemo(row.Text(columns_->memo));
  if (job_.new_standard) WriteNewStandardQuota(quota, row, memo);
  WriteConsumption(quota, memo);
}

void BillItemWriter::WriteNewStandardQuota(platform::xml::Node quota, const UnitRows& row,
                                           const std::vector<MaterialMemoLine>& memo) {
  SetBaseSums(quota, SumAnalysisByType(memo));
  quota.SetAttribute(bill_item::kOverheadRate,
                     QuotaRate(row, columns_->overhead_rate, columns_->formula, "管理费"));
  quota.SetAttribute(bill_item::kProfitRate,
                     QuotaRate(row, columns_->profit_rate, columns_->formula, "利润"));
  quota.SetAttribute("措施取费标记", ReadMeasureFeeFlags(job_, platform::Trim(row.Text(columns_->notes))));

  // Only installation quotas carry the height, scaffolding and high-rise coefficients.
  constexpr std::pair<std::string_view, std::string_view> kCoefficientFees[] = {
      {"超高增加费", "施工超高取费"}, {"脚手架工程费", "脚手架搭拆取费"}, {"高层建筑增加费", "高层建筑取费"}};
  // Quotas of other rules keep the default coefficients, which the last loop still writes, so the
  // three 系数 attributes are present on every new-standard quota.
  FeeCoefficient coefficients[3];
  if (ContainsText(unit_.quota_rule_name, "安装")) {
    for (std::size_t i = 0; i < 3; ++i)
      coefficients[i] = MeasureFeeCoefficient(unit_, kCoefficientFees[i].first, row.Text(columns_->code));
    // A 基础 attribute appears only for a fee that has a base. The separate loops put the bases
    // before the coefficients, for example 施工超高取费基础 ahead of 施工超高取费系数.
    for (std::size_t i = 0; i < 3; ++i) {
      if (!coefficients[i].base.empty())
        quota.SetAttribute(std::string(kCoefficientFees[i].second) + "基础", coefficients[i].base);
    }
  }
  for (std::size_t i = 0; i < 3; ++i)
    quota.SetAttribute(std::string(kCoefficientFees[i].second) + "系数", FloatToStr(coefficients[i].coefficient));
}

void BillItemWriter::WriteConsumption(platform::xml::Node quota, const std::vector<MaterialMemoLine>& memo) {
  for (const MaterialMemoLine& line : memo) {
    if (line.kind == "费用") continue;
    const std::string_view code = platform::TrimView(line.code);
    // Open stored the codes trimmed, so the memo's code is trimmed to match. A resource that 工料机
    // does not list gets no line, because its supplier is unknown.
    const auto resource = employer_supplies_.find(code);
    if (resource == employer_supplies_.end()) continue;
    platform::xml::Node detail = quota.AddChild(bill::kConsumptionLine);
    detail.SetAttribute(bill::kResourceCode, code);
    SetInteger(detail, bill::kSupplier, resource->second ? 1 : 0);
    detail.SetAttribute(bill::kConsumption, OrZero(line.quantity));
  }
}

}  // namespace xml_export
