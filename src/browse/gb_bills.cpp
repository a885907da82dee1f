// The bills (DivisionalAndElementalWorks into 清单表) and unit-price measures (Preliminaries into
// 措施表) of a national unit: divisions (部), items (项) with the lines of their Attr after the first
// as 描述 rows, and quotas (定额), in document order. Repeated children of an item or a quota add
// lines to its multi-line detail columns. Element kinds are told by containment of their names.
#include <array>
#include <map>
#include <string>
#include <vector>

#include "browse/gb_sections.h"
#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

constexpr std::string_view kProgressCaption = "正在导分部分项清单,请稍候...";

constexpr auto Contains = ContainsText;

constexpr std::array<AttributeColumn, 8> kDivisionColumns = {{
    {"编号", national::kNumber, false},     {"名称", national::kName, true},        {"项目特征", national::kAttr, false}, {"单位", national::kUnit, false},
    {"工程量", national::kQuantity, false}, {"综合合价", national::kTotal, false}, {"费用代号", national::kCode, false}, {"备注", national::kRemark, false},
}};

// Before 主要清单 (Major, a Boolean) and after it.
constexpr std::array<AttributeColumn, 4> kItemHeadColumns = {{
    {"编号", national::kNumber, true}, {"名称", national::kName, true}, {"单位", national::kUnit, true}, {"工程量", national::kQuantity, false}}};
constexpr std::array<AttributeColumn, 15> kItemColumns = {{
    {"工作内容", national::kWorkContent, false},   {"计算基数", national::kQtyFormula, false},  {"调整前单价", national::kOriginalPrice, false},
    {"综合单价", national::kPrice, false},         {"最低限价", national::kPriceLow, false},    {"最高限价", national::kPriceHigh, false},
    {"调整前费率", national::kOriginalRate, false}, {"管理费费率", national::kRate, false},     {"调整前合价", national::kOriginalTotal, false},
    {"综合合价", national::kTotal, false},         {"计算方式", national::kCalcType, false},    {"专业类别", national::kSpecialty, false},
    {"清单标识", national::kListingIdentity, false}, {"费用代号", national::kCode, false},      {"备注", national::kRemark, false},
}};

constexpr std::array<AttributeColumn, 10> kQuotaColumns = {{
    {"编号", national::kNumber, true},          {"名称", national::kName, true},         {"单位", national::kUnit, true},
    {"工程量", national::kQuantity, true},      {"综合单价", national::kPrice, false},   {"综合合价", national::kTotal, false},
    {"人工基价", national::kNormLabor, false},  {"专业类别", national::kSpecialty, false}, {"工作内容", national::kContent, false},
    {"备注", national::kRemark, false},
}};

constexpr std::array<AttributeColumn, 10> kCostSplit = {{
    {"人工费", national::kLabor, false},    {"材料费", national::kMaterial, false}, {"主材设备费", national::kMainMaterialEquipment, false},
    {"机械费", national::kMachine, false},  {"管理费", national::kOverhead, false}, {"风险费", national::kRiskRate, false},
    {"规费", national::kStatutoryFees, false}, {"税金", national::kTax, false},     {"利润", national::kProfit, false},
    {"暂估价", national::kAppraisal, false},
}};

// The quota attributes that 定额信息 lists, with their labels.
constexpr std::array<std::pair<std::string_view, std::string_view>, 6> kQuotaInformation = {{
    {national::kEfficiencyKind, "降效类型"}, {national::kIncFeeKind, "子目增加费类型"}, {national::kConversion, "换算说明"},
    {national::kNormIdentity, "定额标识"},   {national::kVolume, "册"},                 {national::kChapter, "章"},
}};

constexpr std::array<std::string_view, 9> kPriceAmounts = {national::kLabor,    national::kMaterial, national::kMainMaterialEquipment,
                                                           national::kMachine,  national::kOverhead, national::kRiskRate,
                                                           national::kStatutoryFees, national::kTax, national::kProfit};

// A field of a detail line: required ones are always added, optional ones only when present.
struct LineField {
  std::string_view attribute;
  bool required;
};

std::string DetailLine(platform::xml::Node element, std::initializer_list<LineField> fields) {
  PlacedFields line;
  for (const LineField& field : fields) {
    if (field.required)
      line.Add(RequiredAttribute(element, field.attribute));
    else
      line.AddOptional(element, field.attribute);
  }
  return line.text();
}

std::string PriceLine(platform::xml::Node element) {
  PlacedFields line;
  for (std::string_view amount : kPriceAmounts) line.AddOptional(element, amount);
  return line.text();
}

std::string ConsumptionLine(platform::xml::Node element) {
  return DetailLine(element, {{national::kNumber, false}, {national::kQuantity, false}, {national::kNOCost, false}, {national::kRemark, false}});
}

std::string ExpressionLine(platform::xml::Node element) {
  return DetailLine(element, {{national::kOrderNumber, true}, {national::kExpress, true}, {national::kQuantity, true}, {national::kKind, true}, {national::kRemark, false}});
}

// Number, Name, Unit and Quantity of the NormItem, then the amounts of its PriceItem child, the
// labour amount joined by "==".
std::string NormItemLine(platform::xml::Node norm_item) {
  PlacedFields line;
  for (std::string_view attribute : {national::kNumber, national::kName, national::kUnit, national::kQuantity}) line.AddOptional(norm_item, attribute);
  if (const platform::xml::Node price = norm_item.Child(national::kPriceItem)) {
    if (price.HasAttribute(national::kLabor))
      line.AddJoinedBy("==", price.AttributeValue(national::kLabor));
    else
      line.AddOptional(price, national::kLabor);
    for (size_t i = 1; i < kPriceAmounts.size(); ++i) line.AddOptional(price, kPriceAmounts[i]);
  }
  return line.text();
}

// The detail columns of one row being built: each line is added to the column's text as the lines
// of a text list are (the text so far split into lines, the line added, every line ended by CR LF).
// Splitting the whole text again for every line would take time quadratic in the lines, so a column
// keeps the part already in that form and only its latest piece (the starting text or the line added
// last), which is split once when the next line comes: the text is the same.
class DetailColumns {
 public:
  void Start(std::string_view column, std::string_view text) {
    Column& entry = At(column);
    entry.settled.clear();
    entry.latest.assign(text);
  }
  void Add(std::string_view column, std::string_view line) {
    Column& entry = At(column);
    for (const std::string& earlier : SplitLines(entry.latest)) {
      entry.settled += earlier;
      entry.settled += "\r\n";
    }
    entry.latest.assign(line);
    entry.latest += "\r\n";
  }
  void WriteTo(StagingRows& rows) const {
    for (const auto& [column, entry] : columns_) rows.Set(column, entry.settled + entry.latest);
  }

 private:
  struct Column {
    std::string settled;  // lines split and ended by CR LF
    std::string latest;   // the starting text, or the line added last with its CR LF
  };
  Column& At(std::string_view column) {
    auto found = columns_.find(column);
    if (found == columns_.end()) found = columns_.emplace(std::string(column), Column{}).first;
    return found->second;
  }

  std::map<std::string, Column, std::less<>> columns_;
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
    rows_.SetInteger("工程ID", unit_id_);
    rows_.SetInteger("Sort", ++row_counter_);
  }

  void CostSplit(platform::xml::Node owner) {
    for (const platform::xml::Node child : owner.Children())
      if (Contains(child.Name(), national::kSummaryOfBasicCost)) SetAttributeColumns(rows_, child, kCostSplit);
  }

  // The division's row; its divisions, items and quotas are read after it, in document order.
  void Division(platform::xml::Node division, std::vector<platform::xml::Node>& below) {
    StartRow();
    SetAttributeColumns(rows_, division, kDivisionColumns);
    rows_.Set("Mark", "部");
    CostSplit(division);
    rows_.Post();
    for (const platform::xml::Node child : division.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kDivisionalWorks) || Contains(name, national::kWorkElement) || Contains(name, national::kNorm))
        below.push_back(child);
    }
  }

  // Major by the platform's text-to-Boolean rule; false when absent.
  static bool MainItem(platform::xml::Node item) {
    return item.HasAttribute(national::kMajor) && RequiredBooleanAttribute(item, national::kMajor);
  }

  void Item(platform::xml::Node item) {
    StartRow();
    rows_.Set("OO", std::to_string(++item_counter_));
    SetAttributeColumns(rows_, item, kItemHeadColumns);
    rows_.rows().field("主要清单").set_bool(MainItem(item));
    SetAttributeColumns(rows_, item, kItemColumns);
    rows_.Set("Mark", "项");
    DetailColumns details;
    if (item.HasAttribute(national::kWorkContent)) details.Start("工作内容", item.AttributeValue(national::kWorkContent));
    for (const platform::xml::Node child : item.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kSummaryOfBasicCost)) SetAttributeColumns(rows_, child, kCostSplit);
      if (Contains(name, national::kExpressElement)) details.Add("算式工程量", ExpressionLine(child));
      if (Contains(name, national::kWorkContent))
        details.Add("工作内容", DetailLine(child, {{national::kName, true}, {national::kTotal, false}, {national::kRemark, false}}));
      if (Contains(name, national::kPriceAnalysis)) PriceAnalysis(child, details);
    }
    details.WriteTo(rows_);
    rows_.Post();

    const std::vector<std::string> lines = SplitLines(RequiredAttribute(item, national::kAttr));
    for (size_t j = 1; j < lines.size(); ++j) {
      if (IsBlankLine(lines[j])) continue;
      StartRow();
      rows_.Set("名称", lines[j]);
      rows_.Set("Mark", "描述");
      rows_.Post();
    }
    // Quotas only below an item that has a child named exactly Norm.
    if (item.Child(national::kNorm).IsNull()) return;
    for (const platform::xml::Node child : item.Children())
      if (Contains(child.Name(), national::kNorm)) Quota(child);
  }

  // An OriginalPriceItem adds to 调整前单价明细 only, though its name holds PriceItem too.
  static void PriceAnalysis(platform::xml::Node analysis, DetailColumns& details) {
    for (const platform::xml::Node child : analysis.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kOriginalPriceItem))
        details.Add("调整前单价明细", PriceLine(child));
      else if (Contains(name, national::kPriceItem))
        details.Add("单价明细", PriceLine(child));
      if (Contains(name, national::kLabourMaterialsEquipmentsMachinesElement)) details.Add("定额消耗量明细", ConsumptionLine(child));
      if (Contains(name, national::kNormItem)) details.Add("定额明细", NormItemLine(child));
    }
  }

  void Quota(platform::xml::Node quota) {
    ++item_counter_;
    StartRow();
    SetAttributeColumns(rows_, quota, kQuotaColumns);
    StagingMemo information;
    for (const auto& [attribute, label] : kQuotaInformation)
      if (quota.HasAttribute(attribute)) information.AddFields({label, quota.AttributeValue(attribute)});
    rows_.Set("定额信息", information.text());
    rows_.Set("Mark", "定额");
    DetailColumns details;
    for (const platform::xml::Node child : quota.Children()) {
      const std::string_view name = child.Name();
      if (Contains(name, national::kLabourMaterialsEquipmentsMachinesElement)) details.Add("定额消耗量明细", ConsumptionLine(child));
      if (Contains(name, national::kExpressElement)) details.Add("算式工程量", ExpressionLine(child));
      if (Contains(name, national::kCombinedNorm))
        details.Add("组合定额", DetailLine(child, {{national::kNumber, true}, {national::kName, true}, {national::kUnit, true}, {national::kQuantity, false},
                                                   {national::kSpecialty, false}, {national::kNormIdentity, false}, {national::kRemark, false}}));
      if (Contains(name, national::kUnitPriceCalculationOfItem))
        details.Add("子目单价计算", DetailLine(child, {{national::kName, true}, {national::kQtyFormula, false}, {national::kRate, false},
                                                       {national::kTotal, false}, {national::kCode, false}, {national::kRemark, false}}));
    }
    details.WriteTo(rows_);
    rows_.Post();
  }

  StagingRows& rows_;
  std::int64_t unit_id_;
  int row_counter_ = 0;
  int item_counter_ = 0;
};

void ImportSection(platform::db::Connection& staging, std::int64_t unit_id, std::string_view table,
                   platform::xml::Node section) {
  if (!section) return;
  StagingRows rows;
  if (!rows.Open(staging, table)) return;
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

void ImportGbPreliminaries(platform::db::Connection& staging, std::int64_t unit_id, platform::xml::Node section) {
  ImportSection(staging, unit_id, "措施表", section);
}

}  // namespace browse
