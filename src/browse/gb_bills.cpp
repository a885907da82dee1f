// The bills (DivisionalAndElementalWorks into 清单表) and unit-price measures (Preliminaries into
// 措施表) of a national unit: divisions (部), items (项) with the lines of their Attr after the first
// as 描述 rows, and quotas (定额), in document order. Repeated children of an item or a quota add
// lines to its multi-line detail columns. Element kinds are told by containment of their names.
#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <vector>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/exchange_format_national.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

constexpr std::string_view kProgressCaption = "正在导分部分项清单,请稍候...";

constexpr auto Contains = ContainsText;

constexpr std::array<AttributeColumn, 8> kDivisionColumns = {{
    {"编号", national::kNumber, false},
    {"名称", national::kName, true},
    {"项目特征", national::kAttr, false},
    {"单位", national::kUnit, false},
    {"工程量", national::kQuantity, false},
    {"综合合价", national::kTotal, false},
    {"费用代号", national::kCode, false},
    {"备注", national::kRemark, false},
}};

// Before 主要清单 (Major, a Boolean) and after it.
constexpr std::array<AttributeColumn, 4> kItemHeadColumns = {{{"编号", national::kNumber, true},
                                                              {"名称", national::kName, true},
                                                              {"单位", national::kUnit, true},
                                                              {"工程量", national::kQuantity, false}}};
constexpr std::array<AttributeColumn, 15> kItemColumns = {{
    {"工作内容", national::kWorkContent, false},
    {"计算基数", national::kQtyFormula, false},
    {"调整前单价", national::kOriginalPrice, false},
    {"综合单价", national::kPrice, false},
    {"最低限价", national::kPriceLow, false},
    {"最高限价", national::kPriceHigh, false},
    {"调整前费率", national::kOriginalRate, false},
    {"管理费费率", national::kRate, false},
    {"调整前合价", national::kOriginalTotal, false},
    {"综合合价", national::kTotal, false},
    {"计算方式", national::kCalcType, false},
    {"专业类别", national::kSpecialty, false},
    {"清单标识", national::kListingIdentity, false},
    {"费用代号", national::kCode, false},
    {"备注", national::kRemark, false},
}};

constexpr std::array<AttributeColumn, 10> kQuotaColumns = {{
    {"编号", national::kNumber, true},
    {"名称", national::kName, true},
    {"单位", national::kUnit, true},
    {"工程量", national::kQuantity, true},
    {"综合单价", national::kPrice, false},
    {"综合合价", national::kTotal, false},
    {"人工基价", national::kNormLabor, false},
    {"专业类别", national::kSpecialty, false},
    {"工作内容", national::kContent, false},
    {"备注", national::kRemark, false},
}};

constexpr std::array<AttributeColumn, 10> kCostSplit = {{
    {"人工费", national::kLabor, false},
    {"材料费", national::kMaterial, false},
    {"主材设备费", national::kMainMaterialEquipment, false},
    {"机械费", national::kMachine, false},
    {"管理费", national::kOverhead, false},
    {"风险费", national::kRiskRate, false},
    {"规费", national::kStatutoryFees, false},
    {"税金", national::kTax, false},
    {"利润", national::kProfit, false},
    {"暂估价", national::kAppraisal, false},
}};

// The quota attributes that 定额信息 lists, with their labels.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kQuotaInformation = {{
    {national::kEfficiencyKind, "降效类型"},
    {national::kIncFeeKind, "子目增加费类型"},
    {national::kConversion, "换算说明"},
    {national::kNormIdentity, "定额标识"},
    {national::kVolume, "册"},
    {national::kChapter, "章"},
}};
constexpr auto kQuotaInformationAttributes = [] {
  std::array<std::string_view, kQuotaInformation.size()> attributes{};
  for (size_t i = 0; i < kQuotaInformation.size(); ++i) attributes[i] = kQuotaInformation[i].first;
  return attributes;
}();

// The attributes of an item read besides its columns: Major (a Boolean) and the lines of its Attr.
constexpr std::array<std::string_view, 2> kItemAttributes = {national::kMajor, national::kAttr};

constexpr std::array<std::string_view, 9> kPriceAmounts = {
    national::kLabor,         national::kMaterial, national::kMainMaterialEquipment,
    national::kMachine,       national::kOverhead, national::kRiskRate,
    national::kStatutoryFees, national::kTax,      national::kProfit};

constexpr std::array<std::string_view, 4> kNormItemFields = {national::kNumber, national::kName,
                                                             national::kUnit, national::kQuantity};

// A field of a detail line: required ones are always added, optional ones only when present.
struct LineField {
  std::string_view attribute;
  bool required;
};

constexpr LineField kConsumptionLine[] = {{national::kNumber, false},
                                          {national::kQuantity, false},
                                          {national::kNOCost, false},
                                          {national::kRemark, false}};
constexpr LineField kExpressionLine[] = {{national::kOrderNumber, true},
                                         {national::kExpress, true},
                                         {national::kQuantity, true},
                                         {national::kKind, true},
                                         {national::kRemark, false}};
constexpr LineField kWorkContentLine[] = {
    {national::kName, true}, {national::kTotal, false}, {national::kRemark, false}};
constexpr LineField kCombinedNormLine[] = {{national::kNumber, true},     {national::kName, true},
                                           {national::kUnit, true},       {national::kQuantity, false},
                                           {national::kSpecialty, false}, {national::kNormIdentity, false},
                                           {national::kRemark, false}};
constexpr LineField kPriceCalculationLine[] = {{national::kName, true},  {national::kQtyFormula, false},
                                               {national::kRate, false}, {national::kTotal, false},
                                               {national::kCode, false}, {national::kRemark, false}};
constexpr auto kPriceLine = [] {
  std::array<LineField, kPriceAmounts.size()> fields{};
  for (size_t i = 0; i < kPriceAmounts.size(); ++i) fields[i] = {kPriceAmounts[i], false};
  return fields;
}();

std::vector<std::string_view> AttributesOf(std::span<const LineField> fields) {
  std::vector<std::string_view> attributes;
  for (const LineField& field : fields) attributes.push_back(field.attribute);
  return attributes;
}

// The detail lines of one kind of element, each element's attributes read in one walk: the fields
// joined by place (PlacedFields), a required one missing ending the load.
class DetailLineReader {
 public:
  explicit DetailLineReader(std::span<const LineField> fields)
      : fields_(fields), reader_({}, AttributesOf(fields)), places_(reader_.PlacesOf(AttributesOf(fields))) {}

  std::string Line(platform::xml::Node element) {
    reader_.Read(element);
    PlacedFields line;
    for (size_t i = 0; i < fields_.size(); ++i) {
      if (fields_[i].required)
        line.Add(reader_.RequiredAt(places_[i]));
      else
        line.AddOptional(reader_.At(places_[i]));
    }
    return line.text();
  }

 private:
  std::span<const LineField> fields_;
  ElementColumns reader_;
  std::vector<std::size_t> places_;  // of each field's attribute in the reader
};

// Number, Name, Unit and Quantity of the NormItem, then the amounts of its PriceItem child, the
// labour amount joined by "==".
class NormItemLineReader {
 public:
  std::string Line(platform::xml::Node norm_item) {
    norm_item_.Read(norm_item);
    PlacedFields line;
    for (const std::size_t place : norm_item_places_) line.AddOptional(norm_item_.At(place));
    if (const platform::xml::Node price = norm_item.Child(national::kPriceItem)) {
      price_.Read(price);
      if (const char* labor = price_.At(price_places_[0]))
        line.AddJoinedBy("==", labor);
      else
        line.AddOptional(nullptr);
      for (size_t i = 1; i < price_places_.size(); ++i) line.AddOptional(price_.At(price_places_[i]));
    }
    return line.text();
  }

 private:
  ElementColumns norm_item_{{}, kNormItemFields};
  ElementColumns price_{{}, kPriceAmounts};
  std::vector<std::size_t> norm_item_places_ = norm_item_.PlacesOf(kNormItemFields);
  std::vector<std::size_t> price_places_ = price_.PlacesOf(kPriceAmounts);  // Labor first
};

// The detail columns of the rows being built, each set on a row only when a line or a starting text
// was given for it, in the order of their names. Each line is added to the column's text as the lines
// of a text list are (the text so far split into lines, the line added, every line ended by CR LF).
// Splitting the whole text again for every line would take time quadratic in the lines, so a column
// keeps the part already in that form and only its latest piece (the starting text or the line added
// last), which is split once when the next line comes: the text is the same.
class DetailColumns {
 public:
  enum Column {
    kWorkContent,
    kExpressions,
    kOriginalPrices,
    kPrices,
    kConsumption,
    kNorms,
    kCombinedNorms,
    kPriceCalculations,
    kCount
  };

  DetailColumns() {
    static constexpr std::array<std::string_view, kCount> kNames = {
        "工作内容",       "算式工程量", "调整前单价明细", "单价明细",
        "定额消耗量明细", "定额明细",   "组合定额",       "子目单价计算"};
    for (size_t i = 0; i < kCount; ++i) {
      columns_.emplace_back(kNames[i]);
      order_[i] = i;
    }
    std::sort(order_.begin(), order_.end(), [](size_t a, size_t b) { return kNames[a] < kNames[b]; });
  }

  // Before each row: no column is set.
  void Clear() {
    for (Entry& entry : columns_) entry.used = false;
  }
  void Start(Column column, std::string_view text) {
    Entry& entry = Use(column);
    entry.settled.clear();
    entry.latest.assign(text);
  }
  void Add(Column column, std::string_view line) {
    Entry& entry = Use(column);
    for (const std::string& earlier : SplitLines(entry.latest)) {
      entry.settled += earlier;
      entry.settled += "\r\n";
    }
    entry.latest.assign(line);
    entry.latest += "\r\n";
  }
  void WriteTo(StagingRows& rows) {
    for (const size_t i : order_) {
      Entry& entry = columns_[i];
      if (!entry.used) continue;
      entry.settled += entry.latest;
      entry.column.Set(rows, entry.settled);
    }
  }

 private:
  struct Entry {
    explicit Entry(std::string_view name) : column(name) {}
    StagingColumn column;
    bool used = false;
    std::string settled;  // lines split and ended by CR LF
    std::string latest;   // the starting text, or the line added last with its CR LF
  };
  Entry& Use(Column column) {
    Entry& entry = columns_[column];
    if (!entry.used) {
      entry.used = true;
      entry.settled.clear();
      entry.latest.clear();
    }
    return entry;
  }

  std::vector<Entry> columns_;
  std::array<size_t, kCount> order_{};
};

class BillWriter {
 public:
  BillWriter(StagingRows& rows, std::int64_t unit_id) : rows_(rows), unit_id_(unit_id) {}

  // The element and everything below it, depth first in document order; divisions nest without
  // recursion.
  void Read(platform::xml::Node top) {
    std::vector<platform::xml::Node> pending{top};  // the next element last
    while (!pending.empty()) {
      const platform::xml::Node element = pending.back();
      pending.pop_back();
      std::vector<platform::xml::Node> below;
      const std::string_view name = element.Name();
      if (Contains(name, national::kDivisionalWorks)) Division(element, below);
      if (Contains(name, national::kWorkElement)) Item(element);
      if (Contains(name, national::kNorm)) Quota(element);
      pending.insert(pending.end(), below.rbegin(), below.rend());
    }
  }

 private:
  void StartRow() {
    rows_.Append();
    unit_id_column_.SetInteger(rows_, unit_id_);
    sort_.SetInteger(rows_, ++row_counter_);
  }

  void CostSplit(platform::xml::Node owner) {
    for (const platform::xml::Node child : owner.Children())
      if (Contains(child.Name(), national::kSummaryOfBasicCost)) cost_split_.Write(rows_, child);
  }

  // The division's row; its divisions, items and quotas are read after it, in document order.
  void Division(platform::xml::Node division, std::vector<platform::xml::Node>& below) {
    StartRow();
    division_.Write(rows_, division);
    mark_.Set(rows_, "部");
    CostSplit(division);
    rows_.Post();
    for (const platform::xml::Node child : division.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kDivisionalWorks) || Contains(name, national::kWorkElement) ||
          Contains(name, national::kNorm))
        below.push_back(child);
    }
  }

  // Major by the platform's text-to-Boolean rule; false when absent.
  bool MainItem(platform::xml::Node item) const {
    const char* major = item_.Find(national::kMajor);
    return major != nullptr && BooleanAttributeText(item.Name(), national::kMajor, major);
  }

  void Item(platform::xml::Node item) {
    StartRow();
    oo_.Set(rows_, std::to_string(++item_counter_));
    item_.Read(item);
    item_.WriteList(rows_, 0);  // before 主要清单
    main_item_.In(rows_).set_bool(MainItem(item));
    item_.WriteList(rows_, 1);
    mark_.Set(rows_, "项");
    DetailColumns& details = item_details_;
    details.Clear();
    if (const char* work_content = item_.Find(national::kWorkContent))
      details.Start(DetailColumns::kWorkContent, work_content);
    for (const platform::xml::Node child : item.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kSummaryOfBasicCost)) cost_split_.Write(rows_, child);
      if (Contains(name, national::kExpressElement))
        details.Add(DetailColumns::kExpressions, expression_line_.Line(child));
      if (Contains(name, national::kWorkContent))
        details.Add(DetailColumns::kWorkContent, work_content_line_.Line(child));
      if (Contains(name, national::kPriceAnalysis)) PriceAnalysis(child, details);
    }
    details.WriteTo(rows_);
    rows_.Post();

    const std::vector<std::string> lines = SplitLines(item_.Required(national::kAttr));
    for (size_t j = 1; j < lines.size(); ++j) {
      if (IsBlankLine(lines[j])) continue;
      StartRow();
      name_.Set(rows_, lines[j]);
      mark_.Set(rows_, "描述");
      rows_.Post();
    }
    // Quotas only below an item that has a child named exactly Norm.
    if (item.Child(national::kNorm).IsNull()) return;
    for (const platform::xml::Node child : item.Children())
      if (Contains(child.Name(), national::kNorm)) Quota(child);
  }

  // An OriginalPriceItem adds to 调整前单价明细 only, though its name holds PriceItem too.
  void PriceAnalysis(platform::xml::Node analysis, DetailColumns& details) {
    for (const platform::xml::Node child : analysis.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kOriginalPriceItem))
        details.Add(DetailColumns::kOriginalPrices, original_price_line_.Line(child));
      else if (Contains(name, national::kPriceItem))
        details.Add(DetailColumns::kPrices, price_line_.Line(child));
      if (Contains(name, national::kLabourMaterialsEquipmentsMachinesElement))
        details.Add(DetailColumns::kConsumption, consumption_line_.Line(child));
      if (Contains(name, national::kNormItem))
        details.Add(DetailColumns::kNorms, norm_item_line_.Line(child));
    }
  }

  void Quota(platform::xml::Node quota) {
    ++item_counter_;
    StartRow();
    quota_.Write(rows_, quota);
    StagingMemo information;
    for (size_t i = 0; i < kQuotaInformation.size(); ++i)
      if (const char* value = quota_.At(quota_information_places_[i]))
        information.AddFields({kQuotaInformation[i].second, value});
    information_.Set(rows_, information.text());
    mark_.Set(rows_, "定额");
    DetailColumns& details = quota_details_;
    details.Clear();
    for (const platform::xml::Node child : quota.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kLabourMaterialsEquipmentsMachinesElement))
        details.Add(DetailColumns::kConsumption, consumption_line_.Line(child));
      if (Contains(name, national::kExpressElement))
        details.Add(DetailColumns::kExpressions, expression_line_.Line(child));
      if (Contains(name, national::kCombinedNorm))
        details.Add(DetailColumns::kCombinedNorms, combined_norm_line_.Line(child));
      if (Contains(name, national::kUnitPriceCalculationOfItem))
        details.Add(DetailColumns::kPriceCalculations, price_calculation_line_.Line(child));
    }
    details.WriteTo(rows_);
    rows_.Post();
  }

  StagingRows& rows_;
  std::int64_t unit_id_;
  int row_counter_ = 0;
  int item_counter_ = 0;
  // The columns every kind of row sets, found in the table once.
  StagingColumn unit_id_column_{"工程ID"};
  StagingColumn sort_{"Sort"};
  StagingColumn mark_{"Mark"};
  StagingColumn oo_{"OO"};
  StagingColumn main_item_{"主要清单"};
  StagingColumn name_{"名称"};
  StagingColumn information_{"定额信息"};
  // The readers of the elements, one per kind, each reading an element's attributes in one walk.
  ElementColumns division_{{kDivisionColumns}};
  ElementColumns item_{{kItemHeadColumns, kItemColumns}, kItemAttributes};
  ElementColumns quota_{{kQuotaColumns}, kQuotaInformationAttributes};
  ElementColumns cost_split_{{kCostSplit}};
  DetailLineReader expression_line_{kExpressionLine};
  DetailLineReader work_content_line_{kWorkContentLine};
  DetailLineReader price_line_{kPriceLine};
  DetailLineReader original_price_line_{kPriceLine};
  DetailLineReader consumption_line_{kConsumptionLine};
  NormItemLineReader norm_item_line_;
  DetailLineReader combined_norm_line_{kCombinedNormLine};
  DetailLineReader price_calculation_line_{kPriceCalculationLine};
  std::vector<std::size_t> quota_information_places_ = quota_.PlacesOf(kQuotaInformationAttributes);
  DetailColumns item_details_;
  DetailColumns quota_details_;
};

void ImportSection(platform::db::Connection& staging, std::int64_t unit_id, std::string_view table,
                   platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, table)) return;
  // Nothing reads these tables before the renumbering at the end of the load.
  rows.NumberAsRenumbered(table == "措施表");
  BillWriter writer(rows, unit_id);
  const std::vector<platform::xml::Node> children = section.Children();
  const ScopedWindow progress = ScopedWindow::Progress(kProgressCaption, static_cast<int>(children.size()));
  for (size_t i = 0; i < children.size(); ++i) {
    progress.Step(static_cast<int>(i) + 1);
    writer.Read(children[i]);
  }
}

}  // namespace

void ImportGbDivisionalAndElementalWorks(platform::db::Connection& staging, std::int64_t unit_id,
                                         platform::xml::Node section) {
  ImportSection(staging, unit_id, "清单表", section);
}

void ImportGbPreliminaries(platform::db::Connection& staging, std::int64_t unit_id,
                           platform::xml::Node section) {
  ImportSection(staging, unit_id, "措施表", section);
}

}  // namespace browse
