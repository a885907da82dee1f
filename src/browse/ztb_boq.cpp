// The bills of quantities (分部分项) of a regional unit into 清单表: divisions, bill items with the
// further lines of their names as 描述 rows, and quotas, with their multi-line details.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "browse/staging_load.h"
#include "browse/staging_memo.h"
#include "browse/ztb_bill_items.h"
#include "browse/ztb_sections.h"
#include "common/exchange_format.h"
#include "common/scoped_window.h"
#include "common/text_helpers.h"
#include "platform/xml_walker.h"

namespace browse {

namespace {

namespace bill = exchange_format::bill;
namespace bill_item = exchange_format::bill_item;

constexpr std::string_view kProgressCaption = "正在导分部分项清单,请稍候...";

constexpr std::array<AttributeColumn, 4> kDivisionColumns = {{{"编号", "编号", false},
                                                              {"名称", "名称", true},
                                                              {"是否税前项目", "是否税前项目", true},
                                                              {"备注", "备注", false}}};

// The columns an item and a quota take alike, read first, then those of each kind.
constexpr std::array<AttributeColumn, 18> kPricedRowColumns = {{
    {"编号", bill_item::kCode, true},
    {"名称", bill_item::kName, true},
    {"单位", bill_item::kUnit, true},
    {"工程量", bill_item::kQuantity, true},
    {"取费标准ID", exchange_format::fee_standard::kId, true},
    {"综合单价", bill_item::kUnitPrice, false},
    {"人工基价", bill_item::kLabourBase, false},
    {"材料基价", bill_item::kMaterialBase, false},
    {"机械基价", bill_item::kMachineBase, false},
    {"主材基价", bill_item::kMainMaterialBase, false},
    {"设备基价", bill_item::kEquipmentBase, false},
    {"人工单价", bill_item::kLabourPrice, false},
    {"材料单价", bill_item::kMaterialPrice, false},
    {"机械单价", bill_item::kMachinePrice, false},
    {"主材单价", bill_item::kMainMaterialPrice, false},
    {"设备单价", bill_item::kEquipmentPrice, false},
    {"管理费", bill_item::kOverhead, false},
    {"利润", bill_item::kProfit, false},
}};

constexpr std::array<AttributeColumn, 6> kItemColumns = {{
    {"暂估材料单价", bill_item::kProvisionalPrice, false},
    {"综合合价", bill_item::kTotal, false},
    {"主要清单", bill_item::kMainItem, false},
    {"最低限价", bill_item::kLowestPrice, false},
    {"最高限价", bill_item::kHighestPrice, false},
    {"备注", bill_item::kRemark, false},
}};

constexpr std::array<AttributeColumn, 5> kQuotaColumns = {{
    {"管理费费率", bill_item::kOverheadRate, false},
    {"利润费率", bill_item::kProfitRate, false},
    {"暂估材料单价", bill_item::kProvisionalPrice, false},
    {"综合合价", bill_item::kTotal, false},
    {"备注", bill_item::kRemark, false},
}};

// The attributes of a quota that 定额信息 lists, one "name, value" line each when present.
constexpr std::array<std::string_view, 9> kQuotaInformation = {
    "标准编码",         "定额库编号",       "措施取费标记",       "施工超高取费基础", "脚手架搭拆取费基础",
    "高层建筑取费基础", "施工超高取费系数", "脚手架搭拆取费系数", "高层建筑取费系数"};

// The lines of the first child of that name, one per child element with the attributes at the places
// as fields (each required), read through `reader`, which selects them; the empty text when there is no
// such child.
std::string DetailLines(platform::xml::Node parent, std::string_view child_name, ElementColumns& reader,
                        std::span<const std::size_t> places) {
  StagingMemo lines;
  for (const platform::xml::Node line : parent.Child(child_name).Children()) {
    reader.Read(line);
    lines.AddRequired(reader, places);
  }
  return lines.text();
}

constexpr std::array<std::string_view, 2> kFeatureFields = {"特征名称", "特征描述"};
constexpr std::array<std::string_view, 6> kAnalysisFields = {
    bill::kResourceCode, bill::kResourceName, bill::kUnit, bill::kQuantity, bill::kPrice, bill::kAmount};
constexpr std::array<std::string_view, 3> kConsumptionFields = {bill::kSupplier, bill::kResourceCode,
                                                                bill::kConsumption};

// Writes every row of one walk through one open data set: opening the table again for each nested
// division or item would read the rowids of the whole table each time. The walk keeps a stack of its
// own, so divisions nested any depth load without exhausting the call stack.
class BillItemWriter {
 public:
  BillItemWriter(StagingRows& rows, std::int64_t project_id) : rows_(rows), project_id_(project_id) {}

  // The node's children in document order: a division's row before its children, an item's rows
  // before the children of its first 定额. A division's flag is the flag of its children and of the
  // elements after it on its own level.
  void Walk(bool tax_exempt, platform::xml::Node node) {
    if (!node) return;
    const ScopedWindow progress =
        ScopedWindow::Progress(kProgressCaption, static_cast<int>(node.ChildCount()));
    int top_step = 0;
    platform::xml::WalkElements(node, Level{tax_exempt},
                                [&](platform::xml::Node child, Level& level, int depth) {
                                  if (depth == 1) progress.Step(++top_step);
                                  return Visit(child, level);
                                });
  }

 private:
  struct Level {
    bool tax_exempt = false;
    bool of_item = false;      // the level holds an item's children: only its first 定额 is walked
    bool quotas_done = false;  // that 定额 has been walked
  };

  std::optional<Level> Visit(platform::xml::Node child, Level& level) {
    const std::string_view name = child.Name();
    if (level.of_item) {
      if (name != "定额" || level.quotas_done) return std::nullopt;
      level.quotas_done = true;
      return Level{level.tax_exempt};
    }
    if (name == "分部") {
      level.tax_exempt = Division(child);
      return Level{level.tax_exempt};
    }
    if (name == bill::kItem) {
      Item(level.tax_exempt, child);
      return Level{level.tax_exempt, true};
    }
    if (name == bill::kQuota) Quota(level.tax_exempt, child);
    return std::nullopt;
  }

  // The 部 row stores 是否税前项目 as the file wrote it; the flag it gives its children is its Boolean.
  bool Division(platform::xml::Node division) {
    rows_.Append();
    unit_column_.SetInteger(rows_, project_id_);
    division_.Write(rows_, division);
    mark_column_.Set(rows_, "部");
    const bool flag =
        BooleanAttributeText(division.Name(), "是否税前项目", division_.RequiredAt(division_tax_exempt_));
    rows_.Post();
    return flag;
  }

  // The 项 row takes the first line of 名称; every further line that is not blank becomes a 描述 row.
  void Item(bool tax_exempt, platform::xml::Node item) {
    rows_.Append();
    unit_column_.SetInteger(rows_, project_id_);
    item_.Write(rows_, item);
    const char* name = item_.At(item_name_);
    const std::vector<std::string> lines = SplitLines(name == nullptr ? std::string_view() : name);
    if (!lines.empty()) name_column_.Set(rows_, lines.front());
    tax_exempt_column_.In(rows_).set_bool(tax_exempt);
    mark_column_.Set(rows_, "项");
    features_column_.Set(rows_, DetailLines(item, bill::kFeatures, feature_line_, feature_places_));
    analysis_column_.Set(rows_, DetailLines(item, bill::kAnalysis, analysis_line_, analysis_places_));
    rows_.Post();
    for (size_t j = 1; j < lines.size(); ++j) {
      if (IsBlankLine(lines[j])) continue;
      rows_.Append();
      unit_column_.SetInteger(rows_, project_id_);
      fee_standard_column_.Set(rows_, item_.RequiredAt(item_fee_standard_));
      name_column_.Set(rows_, lines[j]);
      tax_exempt_column_.In(rows_).set_bool(tax_exempt);
      mark_column_.Set(rows_, "描述");
      rows_.Post();
    }
  }

  void Quota(bool tax_exempt, platform::xml::Node quota) {
    rows_.Append();
    unit_column_.SetInteger(rows_, project_id_);
    quota_.Write(rows_, quota);
    tax_exempt_column_.In(rows_).set_bool(tax_exempt);
    StagingMemo information;
    for (std::size_t i = 0; i < kQuotaInformation.size(); ++i)
      if (const char* value = quota_.At(quota_information_places_[i]))
        information.AddFields({kQuotaInformation[i], value});
    quota_information_column_.Set(rows_, information.text());
    mark_column_.Set(rows_, "定额");
    // Once one child is a consumption line, every child element gives a line.
    if (!quota.Child(bill::kConsumptionLine).IsNull()) {
      StagingMemo consumption;
      for (const platform::xml::Node line : quota.Children()) {
        consumption_line_.Read(line);
        const std::string_view supplier =
            RegionalSupplierWord(consumption_line_.RequiredAt(consumption_places_[0]));
        consumption.AddFields({consumption_line_.RequiredAt(consumption_places_[1]), supplier,
                               consumption_line_.RequiredAt(consumption_places_[2])});
      }
      consumption_column_.Set(rows_, consumption.text());
    }
    rows_.Post();
  }

  StagingRows& rows_;
  std::int64_t project_id_;
  ElementColumns division_{{kDivisionColumns}};
  ElementColumns item_{{kPricedRowColumns, kItemColumns}};
  ElementColumns quota_{{kPricedRowColumns, kQuotaColumns}, kQuotaInformation};
  ElementColumns feature_line_{{}, kFeatureFields};
  ElementColumns analysis_line_{{}, kAnalysisFields};
  ElementColumns consumption_line_{{}, kConsumptionFields};
  // The columns every row sets, found in the table once.
  StagingColumn unit_column_{"工程ID"};
  StagingColumn mark_column_{"Mark"};
  StagingColumn name_column_{"名称"};
  StagingColumn tax_exempt_column_{"是否税前项目"};
  StagingColumn fee_standard_column_{"取费标准ID"};
  StagingColumn features_column_{"项目特征"};
  StagingColumn analysis_column_{"工料机分析表"};
  StagingColumn quota_information_column_{"定额信息"};
  StagingColumn consumption_column_{"定额消耗量明细"};
  // The places of the attributes read from every element, found once.
  const std::size_t division_tax_exempt_ = division_.PlaceOf("是否税前项目");
  const std::size_t item_name_ = item_.PlaceOf(bill_item::kName);
  const std::size_t item_fee_standard_ = item_.PlaceOf(exchange_format::fee_standard::kId);
  const std::vector<std::size_t> quota_information_places_ = quota_.PlacesOf(kQuotaInformation);
  const std::vector<std::size_t> feature_places_ = feature_line_.PlacesOf(kFeatureFields);
  const std::vector<std::size_t> analysis_places_ = analysis_line_.PlacesOf(kAnalysisFields);
  // supplier, resource code, consumption
  const std::vector<std::size_t> consumption_places_ = consumption_line_.PlacesOf(kConsumptionFields);
};

}  // namespace

void ImportZtbBillItems(platform::db::Connection& staging, std::int64_t project_id, std::string_view table,
                        bool tax_exempt, platform::xml::Node node) {
  if (!node) return;
  StagingRows rows;
  if (!rows.Open(staging, table)) return;
  if (table == "清单表" || table == "措施表") rows.NumberAsRenumbered(table == "措施表");
  WriteZtbBillItems(rows, project_id, tax_exempt, node);
}

void WriteZtbBillItems(StagingRows& rows, std::int64_t project_id, bool tax_exempt,
                       platform::xml::Node node) {
  BillItemWriter(rows, project_id).Walk(tax_exempt, node);
}

void ImportZtbBoqSection(platform::db::Connection& staging, std::int64_t project_id,
                         platform::xml::Node section) {
  ImportZtbBillItems(staging, project_id, "清单表", false, section);
}

}  // namespace browse
