// The project level of a national file: 项目信息 (project, system, precision and party rows), the
// notes row of 编制表, the project row of 工程项目_Gb, the tree, and the post-processing.
#include "browse/gb_import.h"

#include <array>
#include <string>
#include <utility>

#include "browse/gb_rows.h"
#include "browse/gb_sections.h"
#include "browse/gb_project.h"
#include "browse/ztb_import.h"
#include "common/db_helpers.h"
#include "common/db_journal.h"
#include "browse/staging_load.h"
#include "common/base64.h"
#include "platform/ui.h"
#include "platform/text.h"
#include "common/exchange_format_national.h"

namespace national = exchange_format::national;

namespace browse {

namespace {

// Rows 2 to 11 of 项目信息: label and attribute of ConstructionProject, all required.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kProjectRows = {{
    {"项目编号", national::kNumber},
    {"项目名称", national::kName},
    {"文件类型", national::kFileKind},
    {"计价类别", national::kValuationMethod},
    {"计税模式", national::kTaxModel},
    {"数据交换标准名称", national::kStandardName},
    {"数据交换标准编号", national::kStandardNumber},
    {"建设规模", national::kScale},
    {"建设规模单位", national::kScaleUnit},
    {"材料价格时间", national::kMaterialPriceDate},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kPrecisionRows = {{
    {"工料机消耗量小数位", national::kResPrecision},
    {"工程量小数位", national::kQuantityPrecision},
    {"金额小数位", national::kCostPrecision},
    {"费率小数位", national::kRatePrecision},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kParties = {{
    {national::kProjectInfo, "估(概、预、结)算信息"},
    {national::kTendererInfo, "招标控制价信息"},
    {national::kBidderInfo, "投标信息"},
}};

class InformationRows {
 public:
  explicit InformationRows(platform::db::Connection& staging) { open_ = rows_.Open(staging, "项目信息"); }
  bool is_open() const { return open_; }

  void Heading(std::string_view label) { Add(label, "", true); }
  void Add(std::string_view label, std::string_view value, bool heading = false) {
    rows_.Append();
    rows_.Set("属性名称", label);
    rows_.Set("属性值", value);
    if (heading) rows_.Set("分类", "类");
    rows_.Set("Mark", "项目");
    rows_.Post();
  }

 private:
  StagingRows rows_;
  bool open_ = false;
};

// The identifier's text: its base64 decoded and read as code page 936. Text that is no base64 is kept
// as it stands and the user is told which attribute it was.
std::string DecodedIdentifier(platform::xml::Node system, std::string_view attribute) {
  const std::string text = RequiredAttribute(system, attribute);
  if (const auto bytes = Base64Decode(text)) return platform::Cp936ToUtf8(*bytes);
  platform::ui::ShowMessage("SystemInfo 的 " + std::string(attribute) + " 不是有效的 Base64 编码，按原文显示。");
  return text;
}

void WriteInformation(platform::db::Connection& staging, platform::xml::Node root) {
  staging.execute("delete from 项目信息");
  InformationRows rows(staging);
  if (!rows.is_open()) return;
  rows.Heading("项目信息");
  for (const auto& [label, attribute] : kProjectRows) rows.Add(label, RequiredAttribute(root, attribute));

  const platform::xml::Node system = root.Child(national::kSystemInfo);
  if (system && system.HasAttribute(national::kID1)) {
    rows.Heading("系统信息");
    rows.Add("编制软件信息", DecodedIdentifier(system, national::kID1));
    rows.Add("编制机器硬件信息", DecodedIdentifier(system, national::kID2));
    rows.Add("文件生成时间", RequiredAttribute(system, national::kMakeDate));
  }

  const platform::xml::Node construction = root.Child(national::kConstructionInfo);
  if (!construction) return;
  if (const platform::xml::Node option = construction.Child(national::kOption)) {
    rows.Heading("费用精度");
    for (const auto& [label, attribute] : kPrecisionRows) rows.Add(label, RequiredAttribute(option, attribute));
  }
  for (const auto& [element, heading] : kParties) {
    const platform::xml::Node party = construction.Child(element);
    if (!party) continue;
    rows.Heading(heading);
    ImportGbPartyInfo(staging, party);
  }
}

void WriteNotes(platform::db::Connection& staging, platform::xml::Node root) {
  staging.execute("delete from 编制表");
  StagingRows rows;
  if (!rows.Open(staging, "编制表")) return;
  rows.Append();
  rows.Set("名称", "编制说明");
  rows.Set("内容", root.AttributeValue(national::kExplains));
  rows.Post();
}

// The root of the project tree; returns its KEY (0 when the table could not be opened).
std::int64_t WriteProjectRow(platform::db::Connection& staging, platform::xml::Node root) {
  staging.execute("delete from 工程项目_Gb");
  StagingRows rows;
  if (!rows.Open(staging, "工程项目_Gb")) return 0;
  rows.Append();
  rows.SetRequired("工程名称", root, national::kName);
  SetSummaryOfCost(rows, root, true);
  rows.SetInteger("LEVEL", 1);
  rows.Set("序号", "1");
  rows.SetInteger("PARENT", 0);
  rows.Post();
  return rows.LastRowId();
}

}  // namespace

void ImportGbProject(platform::db::Connection& connection, const std::string& database, platform::xml::Node root,
                     int& load_ok) {
  if (!DbOpen(connection, database)) {
    platform::ui::ShowMessage(WithUnusedJournal("汇总库打开失败，请尝试重新计算！", database));
    return;
  }
  WriteInformation(connection, root);
  WriteNotes(connection, root);
  const std::int64_t project_key = WriteProjectRow(connection, root);
  ImportGbConstructionSummary(connection, project_key, root.Child(national::kConstructionSummary));
  // Every tree row carries its own rowid as 工程ID, also in a file without units or with a section
  // after the last unit (a unit's row sets it only on the rows written before it).
  connection.execute("update 工程项目_Gb set 工程ID=rowid");
  RenumberStagingRows(connection);
  MoveOrganisationalMeasures(connection);
  load_ok = 1;
}

}  // namespace browse
