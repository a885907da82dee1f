#include "precheck/locate_finding.h"

#include <span>
#include <string>
#include <string_view>

#include "platform/text.h"

namespace precheck {

namespace {

using browse::Sheet;

// The 工程名称 of a finding about the construction project as a whole, and the text of node 0.
constexpr std::string_view kWholeProject = "工程项目";
// The node of a fee-standard tree that stands for the unit as a whole.
constexpr std::string_view kWholeUnitFeeStandard = "0";

// How a grid chooses the finding's unit in the viewer's project tree.
enum class UnitChoice {
  // When the selected node's name differs from 工程名称: the node of 工程ID, if there is one.
  kByName,
  // As kByName, except that 工程名称 "工程项目" chooses node 0 without looking up 工程ID.
  kByNameOrWholeProject,
  // 记录 "工程项目" or "建设项目信息" always chooses node 0 (and so reopens its sheets); else kByName.
  kWholeProjectByRecord,
};

// Which node of the tab's fee-standard tree a branch chooses; kNone for a tab without one.
enum class FeeNode { kNone, kOfFinding, kWholeUnit };

// What a 记录 value of a grid leads to: the viewer tab, its fee standard, and the search of the tab's
// query (its column `query_column` equal to the finding's `finding_column`; none when empty).
struct Branch {
  std::string_view record;
  Sheet sheet;
  FeeNode fee_node;
  std::string_view query_column;
  std::string_view finding_column;
  bool units_only = false;  // only for a finding of a unit, never of the construction project
};

constexpr Branch kZeroPriceBranches[] = {
    {"分部分项", Sheet::kFb, FeeNode::kNone, "编号", "清单编号"},
    {"单价措施", Sheet::kCs, FeeNode::kOfFinding, "编号", "清单编号"},
};

constexpr Branch kCalculationBranches[] = {
    {"费用汇总", Sheet::kQf, FeeNode::kOfFinding, "费用类别", "费用类别"},
    {"分部分项", Sheet::kFb, FeeNode::kNone, "编号", "编号"},
    {"单价措施", Sheet::kCs, FeeNode::kOfFinding, "编号", "编号"},
    {"其他措施", Sheet::kQtcs, FeeNode::kOfFinding, "序号", "编号"},
    {"计日工", Sheet::kJrg, FeeNode::kOfFinding, "名称", "名称"},
    // The calculation checks keep an attribute's name in 名称.
    {"建设项目信息", Sheet::kXmInfo, FeeNode::kNone, "属性名称", "名称"},
    {"单项工程汇总", Sheet::kXmfy, FeeNode::kNone, "工程名称", "名称"},
};

constexpr Branch kGeneralInfoBranches[] = {
    {"编制表", Sheet::kSm, FeeNode::kNone, {}, {}},
    {"工料机", Sheet::kCl, FeeNode::kNone, "名称", "名称"},
    {"单价措施", Sheet::kCs, FeeNode::kWholeUnit, {}, {}, true},
    {"单项工程汇总", Sheet::kXmfy, FeeNode::kNone, "工程名称", "名称"},
    {"承包人材料_信息差额", Sheet::kCbrCl, FeeNode::kNone, "名称", "名称"},
};

constexpr Branch kFeeBranches[] = {
    {"取费标准", Sheet::kQfstd, FeeNode::kNone, "取费标准名称", "名称"},
    {"费用汇总", Sheet::kQf, FeeNode::kOfFinding, "费用类别", "费用类别"},
    {"其他措施", Sheet::kQtcs, FeeNode::kOfFinding, "序号", "序号"},
    {"工程项目", Sheet::kXmfy, FeeNode::kNone, "工程名称", "名称"},
    // The fee comparison keeps an attribute's value in 名称.
    {"建设项目信息", Sheet::kXmInfo, FeeNode::kNone, "属性值", "名称"},
};

constexpr Branch kBillItemBranches[] = {
    {"分部分项", Sheet::kFb, FeeNode::kNone, "编号", "清单编号"},
};

constexpr Branch kMeasureBranches[] = {
    {"单价措施", Sheet::kCs, FeeNode::kOfFinding, "编号", "清单编号"},
};

constexpr Branch kOtherItemBranches[] = {
    {"其他项目", Sheet::kQt, FeeNode::kOfFinding, "名称", "名称"},
    // Day-work rows of the other-items comparison keep the day-work code in 序号.
    {"计日工", Sheet::kJrg, FeeNode::kOfFinding, "编码", "序号"},
    {"甲方指定暂估价材料", Sheet::kZgCl, FeeNode::kNone, "名称", "名称"},
};

struct GridLocating {
  UnitChoice unit_choice;
  std::span<const Branch> branches;
};

GridLocating LocatingOf(FindingGrid grid) {
  switch (grid) {
    case FindingGrid::kZeroPrices:
      return {UnitChoice::kByName, kZeroPriceBranches};
    case FindingGrid::kCalculation:
      return {UnitChoice::kByNameOrWholeProject, kCalculationBranches};
    case FindingGrid::kGeneralInfo:
      return {UnitChoice::kByNameOrWholeProject, kGeneralInfoBranches};
    case FindingGrid::kFees:
      return {UnitChoice::kWholeProjectByRecord, kFeeBranches};
    case FindingGrid::kBillItems:
      return {UnitChoice::kByName, kBillItemBranches};
    case FindingGrid::kMeasures:
      return {UnitChoice::kByName, kMeasureBranches};
    case FindingGrid::kOtherItems:
      return {UnitChoice::kByName, kOtherItemBranches};
  }
  return {UnitChoice::kByName, {}};
}

// A column of the finding's current row, trimmed; a column the table lacks reads as empty.
std::string FindingValue(const platform::forms::MemTable& findings, std::string_view column) {
  return platform::Trim(findings.FieldText(column));
}

void ChooseUnit(browse::BrowseWindow& viewer, UnitChoice choice, const platform::forms::MemTable& findings) {
  const std::string record = FindingValue(findings, "记录");
  if (choice == UnitChoice::kWholeProjectByRecord && (record == kWholeProject || record == "建设项目信息")) {
    viewer.ChooseNodeAt(0);
    return;
  }
  // Names come before ids: a unit of the same name as the one shown is taken to be the one shown.
  const std::string name = FindingValue(findings, "工程名称");
  if (platform::TrimView(viewer.TreeViewXm.selected()->text) == name) return;
  if (choice == UnitChoice::kByNameOrWholeProject && name == kWholeProject) {
    viewer.ChooseNodeAt(0);
    return;
  }
  const std::string project_id = FindingValue(findings, "工程ID");
  if (project_id.empty()) return;
  if (const auto index = viewer.NodeIndexOf(project_id)) viewer.ChooseNodeAt(*index);
}

// After a search of the bill or measure items, the resource analysis of the item found.
void ShowItemAnalysis(browse::BrowseWindow& viewer, Sheet sheet) {
  if (sheet == Sheet::kFb) {
    viewer.RzPageControl2.SetActivePage(viewer.TabSheetGljFb);
    viewer.RzPageControl2Change();
  } else if (sheet == Sheet::kCs) {
    viewer.RzPageControl3.SetActivePage(viewer.TabSheetGljCs);
    viewer.RzPageControl3Change();
  }
}

void ShowBranch(browse::BrowseWindow& viewer, const Branch& branch,
                const platform::forms::MemTable& findings) {
  // Making the tab active opens it for the selected unit when the page changes and its tab is shown.
  viewer.RzPageControl1.SetActivePage(viewer.SheetPage(branch.sheet));
  switch (branch.fee_node) {
    case FeeNode::kNone:
      viewer.RzPageControl1Change();
      break;
    case FeeNode::kOfFinding:
      viewer.ChooseFeeStandard(branch.sheet, FindingValue(findings, "取费标准ID"));
      break;
    case FeeNode::kWholeUnit:
      viewer.ChooseFeeStandard(branch.sheet, kWholeUnitFeeStandard);
      break;
  }
  if (branch.query_column.empty()) return;
  // A tab whose tab is hidden (the viewer shows no unit) opened nothing: there is nothing to search.
  const platform::forms::QueryRowSource* query = viewer.SheetQuery(branch.sheet);
  if (query == nullptr || !query->Active()) return;
  viewer.LocateRow(branch.sheet, branch.query_column, FindingValue(findings, branch.finding_column));
  ShowItemAnalysis(viewer, branch.sheet);
}

bool HoldsLoadedFile(const browse::BrowseWindow& viewer) {
  return !viewer.Loading() && viewer.LoadOk == 1 && viewer.SqConXm.is_open() &&
         viewer.TreeViewXm.selected() != nullptr;
}

}  // namespace

void LocateFinding(FindingGrid grid, const platform::forms::MemTable& findings, const LocateTarget& target) {
  if (!findings.Active()) return;
  target.window_pages.SetActivePage(target.viewer_page);
  if (target.viewer == nullptr || !HoldsLoadedFile(*target.viewer)) return;
  browse::BrowseWindow& viewer = *target.viewer;

  const GridLocating locating = LocatingOf(grid);
  ChooseUnit(viewer, locating.unit_choice, findings);
  const std::string record = FindingValue(findings, "记录");
  const bool whole_project = FindingValue(findings, "工程名称") == kWholeProject;
  for (const Branch& branch : locating.branches) {
    if (branch.record != record || (branch.units_only && whole_project)) continue;
    ShowBranch(viewer, branch, findings);
    return;
  }
}

}  // namespace precheck
