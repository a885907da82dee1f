// A double click on a finding shows its place in the bid or the tender viewer of the pre-check window:
// the window's page, the viewer's project node, tab, fee standard, the query's current row and the
// detail page, for every kind of finding each grid lists.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "fixtures/memo_text.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/staging_builder.h"
#include "checks/compare/result_tables.h"
#include "precheck/precheck_window.h"

namespace {

using browse::Sheet;
using Fields = std::vector<std::pair<std::string, std::string>>;

// A staging database as a load leaves it. The tree, with node positions and ids:
//   0 工程项目 (1) > 1 一号楼 (2) > 2 土建 (3), 3 安装 (4);  4 二号楼 (5) > 5 土建 (6).
// Unit 3 has two rows in every sheet a finding leads to, the second the one the findings look for.
void WriteProject(const std::string& folder) {
  std::filesystem::create_directories(folder);
  fixtures::StagingBuilder db(folder + "/ztb.db");
  const auto one = db.Single(db.Root(), "一号楼");
  const std::string unit = std::to_string(db.Unit(one, "土建"));
  db.Unit(one, "安装");
  const auto other = db.Unit(db.Single(db.Root(), "二号楼"), "土建");
  db.Info("项目编号", "X-1");
  db.Info("招标人", "某单位");
  db.Row("编制表", {{"名称", "编制说明"}, {"内容", "说明"}});

  auto analysis = [](const std::string& code) {
    return fixtures::MemoFields({code, "人工", "工日", "1", "1", "1"}) + "\r\n";
  };
  db.Row("取费标准", {{"工程ID", unit}, {"取费标准ID", "1"}, {"取费标准名称", "建筑"}});
  db.Row("取费标准", {{"工程ID", unit}, {"取费标准ID", "2"}, {"取费标准名称", "装饰"}});
  for (const char* kind : {"1", "21"})
    db.Row("费用汇总", {{"工程ID", unit}, {"取费标准ID", "0"}, {"费用类别", kind}});
  for (const char* kind : {"1", "3"})
    db.Row("费用汇总", {{"工程ID", unit}, {"取费标准ID", "2"}, {"费用类别", kind}});
  for (const char* code : {"A1", "A2"})
    db.Item("清单表", std::stoll(unit),
            {{"编号", code}, {"工料机分析表", analysis("R-" + std::string(code))}});
  db.Item("清单表", other, {{"编号", "A2"}, {"工料机分析表", analysis("R-six")}});
  db.Item("措施表", std::stoll(unit),
          {{"编号", "M0"}, {"取费标准ID", "0"}, {"工料机分析表", analysis("R-M0")}});
  for (const char* code : {"M1", "M2"})
    db.Item("措施表", std::stoll(unit),
            {{"编号", code}, {"取费标准ID", "2"}, {"工料机分析表", analysis("R-" + std::string(code))}});
  for (const char* number : {"1", "2"})
    db.Row("其他措施", {{"工程ID", unit}, {"取费标准ID", "2"}, {"序号", number}});
  for (const char* name : {"暂列金额", "专业工程暂估价"})
    db.Row("其他项目", {{"工程ID", unit}, {"取费标准ID", "2"}, {"名称", name}});
  db.Row("计日工", {{"工程ID", unit}, {"取费标准ID", "2"}, {"编码", "J1"}, {"名称", "普工"}});
  db.Row("计日工", {{"工程ID", unit}, {"取费标准ID", "2"}, {"编码", "J2"}, {"名称", "技工"}});
  for (const char* name : {"水泥", "钢筋"}) db.Row("工料机", {{"工程ID", unit}, {"名称", name}});
  for (const char* name : {"砂", "石"}) db.Row("甲方指定暂估价材料", {{"工程ID", unit}, {"名称", name}});
  for (const char* name : {"钢材", "木材"}) db.Row("承包人材料_信息差额", {{"工程ID", unit}, {"名称", name}});
}

// The pre-check window with both viewers holding a loaded file (each its own copy of the project) and
// every table defined, as after a run and a click on each comparison finding.
class LocateTest : public ::testing::Test {
 protected:
  LocateTest() {
    WriteProject(bid_folder);
    WriteProject(tender_folder);
  }
  // A fresh window: both files loaded, the viewers on node 0, every table defined and empty.
  void OpenWindow(bool load = true, bool define_tables = true) {
    if (window) window->FormClose();
    window = std::make_unique<precheck::TFormZtbWty>();
    window->FormShow();
    if (load) {
      Load(*window->BidViewer, bid_folder);
      Load(*window->TenderViewer, tender_folder);
    }
    if (!define_tables) return;
    window->DefineResultTables();
    checks::compare::DefineTenderDataTable(window->Tables.QfzW, checks::compare::TenderDataKind::kFees);
    checks::compare::DefineTenderDataTable(window->Tables.FbzW, checks::compare::TenderDataKind::kItems);
    checks::compare::DefineTenderDataTable(window->Tables.CszW, checks::compare::TenderDataKind::kItems);
    checks::compare::DefineTenderDataTable(window->Tables.QtzW, checks::compare::TenderDataKind::kOther);
  }
  void TearDown() override {
    if (window) window->FormClose();
  }

  static void Load(browse::TFormReadZtb& viewer, const std::string& staging) {
    viewer.StagingDir = staging;
    viewer.LoadOk = 1;
    viewer.BuildProjectTree(staging);
  }
  platform::forms::MemTable& TableOf(const std::string& grid) {
    return window->Get<platform::forms::MemTable>("MemTable" + grid.substr(std::string("DBGridEh").size()));
  }
  static bool SteersTender(const std::string& grid) { return grid.ends_with("zW"); }
  // Puts a finding into the grid's table and double-clicks the grid.
  void DoubleClick(const std::string& grid, const Fields& finding) {
    platform::forms::MemTable& table = TableOf(grid);
    table.Append();
    for (const auto& [field, text] : finding) table.SetText(field, text);
    table.Post();
    window->Find(grid).DoubleClick();
  }
  std::string WindowPage() const { return window->RzPageControl1.active_page()->name(); }

  fixtures::ScriptedUi ui;  // the handlers show no message: any would fail the test
  fixtures::ScratchFolder folder;
  std::string bid_folder = folder / "bid";
  std::string tender_folder = folder / "tender";
  std::unique_ptr<precheck::TFormZtbWty> window;
};

// What the user sees of a viewer: the node (position and SelectedProjectId), the tab with the
// fee-standard tree's selection, the current row of the tab's query (its position and `column`) or the
// memo of 编制说明, and under the item tabs the detail page with the first code it shows.
std::string Seen(browse::TFormReadZtb& v, const std::string& column) {
  std::string seen = "node " + std::to_string(v.TreeViewXm.AbsoluteIndex(v.TreeViewXm.selected())) + " id " +
                     v.SelectedProjectId;
  const Sheet sheet = v.SheetOf(v.RzPageControl1.active_page());
  seen += " | " + v.RzPageControl1.active_page()->name();
  const std::pair<Sheet, platform::forms::TreeView*> trees[] = {{Sheet::kQf, &v.TreeViewQf},
                                                                {Sheet::kCs, &v.TreeViewCs},
                                                                {Sheet::kQtcs, &v.TreeViewZjCs},
                                                                {Sheet::kQt, &v.TreeViewQt},
                                                                {Sheet::kJrg, &v.TreeViewJrg}};
  for (const auto& [tree_sheet, tree] : trees)
    if (tree_sheet == sheet)
      seen += " tree " + (tree->selected() ? tree->selected()->text : std::string("-"));
  const platform::forms::QueryRowSource* query = v.SheetQuery(sheet);
  if (sheet == Sheet::kSm)
    seen += " | memo " + v.RzMemo1.Text();
  else if (query != nullptr && query->Active())
    seen += " | row " + std::to_string(query->CurrentRow()) + " " + query->FieldText(column);
  else
    seen += " | closed";
  auto detail = [&seen](const platform::forms::PageControl& pages, platform::forms::MemTable& table) {
    table.First();
    seen += " | " + (pages.active_page() ? pages.active_page()->name() : std::string("-")) + " " +
            table.FieldText("编号");
  };
  if (sheet == Sheet::kFb) detail(v.RzPageControl2, v.MemTableGljFb);
  if (sheet == Sheet::kCs) detail(v.RzPageControl3, v.MemTableEhGljCs);
  return seen;
}

struct LocateCase {
  const char* grid;
  Fields finding;
  const char* column;  // the column of the query's current row that is shown
  const char* seen;
  std::size_t start_node = 0;  // the viewer's node before the double click
};

TEST_F(LocateTest, EveryKindOfFindingIsShownInItsViewer) {
  const LocateCase cases[] = {
      // 清单单价为零 (by name, else by id). Values are trimmed; letter case counts.
      {"DBGridEhDj",
       {{"工程ID", " 3 "}, {"工程名称", " 土建 "}, {"记录", " 分部分项 "}, {"清单编号", " A2 "}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetFb | row 1 A2 | TabSheetGljFb R-A2"},
      {"DBGridEhDj",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "分部分项"}, {"清单编号", "a2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetFb | row 0 A1 | TabSheetGljFb R-A1"},
      {"DBGridEhDj",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "单价措施"}, {"取费标准ID", "2"}, {"清单编号", "M2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetCs tree 2 | row 1 M2 | TabSheetGljCs R-M2"},
      // A unit the viewer lacks: the project node stays; its unit tabs are hidden, so a tree tab opens
      // nothing.
      {"DBGridEhDj",
       {{"工程ID", "99"},
        {"工程名称", "无此单位"},
        {"记录", "单价措施"},
        {"取费标准ID", "2"},
        {"清单编号", "M2"}},
       "编号",
       "TabSheetTb | node 0 id 1 | TabSheetCs tree - | closed | TabSheetGljCs "},
      // 计算错误检查 (工程名称 "工程项目" is node 0, whatever the id).
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "费用汇总"}, {"取费标准ID", "2"}, {"费用类别", "3"}},
       "费用类别",
       "TabSheetTb | node 2 id 3 | TabSheetQf tree 2 | row 1 3"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "费用汇总"}, {"取费标准ID", "9"}, {"费用类别", "21"}},
       "费用类别",
       "TabSheetTb | node 2 id 3 | TabSheetQf tree 0 | row 1 21"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "分部分项"}, {"编号", "A2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetFb | row 1 A2 | TabSheetGljFb R-A2"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "单价措施"}, {"取费标准ID", "2"}, {"编号", "M2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetCs tree 2 | row 1 M2 | TabSheetGljCs R-M2"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "其他措施"}, {"取费标准ID", "2"}, {"编号", "2"}},
       "序号",
       "TabSheetTb | node 2 id 3 | TabSheetQtcs tree 2 | row 1 2"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "计日工"}, {"取费标准ID", "2"}, {"名称", "技工"}},
       "名称",
       "TabSheetTb | node 2 id 3 | TabSheetJrg tree 2 | row 1 技工"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "工程项目"}, {"记录", "建设项目信息"}, {"名称", "招标人"}},
       "属性名称",
       "TabSheetTb | node 0 id 1 | TabSheetXmInfo | row 1 招标人",
       3},
      {"DBGridEhJs",
       {{"工程名称", "工程项目"}, {"记录", "单项工程汇总"}, {"名称", "安装"}},
       "工程名称",
       "TabSheetTb | node 0 id 1 | TabSheetXmfy | row 3 安装"},
      {"DBGridEhJs",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "别的记录"}},
       "取费标准名称",
       "TabSheetTb | node 2 id 3 | TabSheetQfstd | row 0 建筑"},
      // 综合信息检查.
      {"DBGridEhZh",
       {{"工程名称", "工程项目"}, {"记录", "编制表"}},
       "",
       "TabSheetTb | node 0 id 1 | TabSheetSm | memo 说明",
       2},
      {"DBGridEhZh",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "工料机"}, {"名称", "钢筋"}},
       "名称",
       "TabSheetTb | node 2 id 3 | TabSheetCl | row 1 钢筋"},
      {"DBGridEhZh",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "单价措施"}, {"取费标准ID", "2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetCs tree 0 | row 0 M0 | TabSheetGljCs R-M0"},
      {"DBGridEhZh",
       {{"工程ID", "3"}, {"工程名称", "工程项目"}, {"记录", "单价措施"}},
       "属性名称",
       "TabSheetTb | node 0 id 1 | TabSheetXmInfo | row 0 项目编号",
       2},
      {"DBGridEhZh",
       {{"工程名称", "工程项目"}, {"记录", "单项工程汇总"}, {"名称", "安装"}},
       "工程名称",
       "TabSheetTb | node 0 id 1 | TabSheetXmfy | row 3 安装"},
      {"DBGridEhZh",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "承包人材料_信息差额"}, {"名称", "木材"}},
       "名称",
       "TabSheetTb | node 2 id 3 | TabSheetCbrCl | row 1 木材"},
      // 五统一取费检查 and its tender data (记录 "工程项目" and "建设项目信息" always choose node 0).
      {"DBGridEhQfW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "取费标准"}, {"名称", "装饰"}},
       "取费标准名称",
       "TabSheetTb | node 2 id 3 | TabSheetQfstd | row 1 装饰"},
      {"DBGridEhQfW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "费用汇总"}, {"取费标准ID", "2"}, {"费用类别", "3"}},
       "费用类别",
       "TabSheetTb | node 2 id 3 | TabSheetQf tree 2 | row 1 3"},
      {"DBGridEhQfW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "其他措施"}, {"取费标准ID", "2"}, {"序号", "2"}},
       "序号",
       "TabSheetTb | node 2 id 3 | TabSheetQtcs tree 2 | row 1 2"},
      {"DBGridEhQfW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "工程项目"}, {"名称", "安装"}},
       "工程名称",
       "TabSheetTb | node 0 id 1 | TabSheetXmfy | row 3 安装",
       2},
      {"DBGridEhQfW",
       {{"工程名称", "工程项目"}, {"记录", "建设项目信息"}, {"名称", "某单位"}},
       "属性值",
       "TabSheetTb | node 0 id 1 | TabSheetXmInfo | row 1 某单位"},
      {"DBGridEhQfzW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "费用汇总"}, {"取费标准ID", "2"}, {"费用类别", "3"}},
       "费用类别",
       "TabSheetZb | node 2 id 3 | TabSheetQf tree 2 | row 1 3"},
      {"DBGridEhQfzW",
       {{"工程名称", "工程项目"}, {"记录", "建设项目信息"}, {"名称", "某单位"}},
       "属性值",
       "TabSheetZb | node 0 id 1 | TabSheetXmInfo | row 1 某单位",
       3},
      // The item comparisons and their tender data.
      {"DBGridEhFbW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "分部分项"}, {"清单编号", "A2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetFb | row 1 A2 | TabSheetGljFb R-A2"},
      {"DBGridEhFbzW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "分部分项"}, {"清单编号", "A2"}},
       "编号",
       "TabSheetZb | node 2 id 3 | TabSheetFb | row 1 A2 | TabSheetGljFb R-A2"},
      {"DBGridEhCsW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "单价措施"}, {"取费标准ID", "2"}, {"清单编号", "M2"}},
       "编号",
       "TabSheetTb | node 2 id 3 | TabSheetCs tree 2 | row 1 M2 | TabSheetGljCs R-M2"},
      {"DBGridEhCszW",
       {{"工程ID", "3"},
        {"工程名称", "土建"},
        {"记录", "单价措施"},
        {"取费标准ID", " 2 "},
        {"清单编号", "M2"}},
       "编号",
       "TabSheetZb | node 2 id 3 | TabSheetCs tree 2 | row 1 M2 | TabSheetGljCs R-M2"},
      // 其他项目符合性检查 and its tender data (day work keeps its code in 序号).
      {"DBGridEhQtW",
       {{"工程ID", "3"},
        {"工程名称", "土建"},
        {"记录", "其他项目"},
        {"取费标准ID", "2"},
        {"名称", "专业工程暂估价"}},
       "名称",
       "TabSheetTb | node 2 id 3 | TabSheetQt tree 2 | row 1 专业工程暂估价"},
      {"DBGridEhQtW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "计日工"}, {"取费标准ID", "2"}, {"序号", "J2"}},
       "编码",
       "TabSheetTb | node 2 id 3 | TabSheetJrg tree 2 | row 1 J2"},
      {"DBGridEhQtW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "甲方指定暂估价材料"}, {"名称", "石"}},
       "名称",
       "TabSheetTb | node 2 id 3 | TabSheetZgCl | row 1 石"},
      {"DBGridEhQtzW",
       {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "计日工"}, {"取费标准ID", "2"}, {"序号", "J2"}},
       "编码",
       "TabSheetZb | node 2 id 3 | TabSheetJrg tree 2 | row 1 J2"},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(std::string(c.grid) + " " + c.seen);
    OpenWindow();
    browse::TFormReadZtb& steered = SteersTender(c.grid) ? *window->TenderViewer : *window->BidViewer;
    browse::TFormReadZtb& other = SteersTender(c.grid) ? *window->BidViewer : *window->TenderViewer;
    steered.ChooseNodeAt(c.start_node);
    const std::string other_before = Seen(other, "属性名称");
    DoubleClick(c.grid, c.finding);
    EXPECT_EQ(WindowPage() + " | " + Seen(steered, c.column), c.seen);
    EXPECT_EQ(Seen(other, "属性名称"), other_before);
  }
}

const char* const kGrids[] = {"DBGridEhDj",   "DBGridEhJs",  "DBGridEhZh",   "DBGridEhQfW",
                              "DBGridEhQfzW", "DBGridEhFbW", "DBGridEhFbzW", "DBGridEhCsW",
                              "DBGridEhCszW", "DBGridEhQtW", "DBGridEhQtzW"};

TEST_F(LocateTest, BeforeAnyRunADoubleClickChangesNothing) {
  OpenWindow(true, false);
  const std::string bid = Seen(*window->BidViewer, "属性名称");
  const std::string tender = Seen(*window->TenderViewer, "属性名称");
  for (const char* grid : kGrids) {
    SCOPED_TRACE(grid);
    window->Find(grid).DoubleClick();
    EXPECT_EQ(WindowPage(), "TabSheetReHz");
    EXPECT_EQ(Seen(*window->BidViewer, "属性名称"), bid);
    EXPECT_EQ(Seen(*window->TenderViewer, "属性名称"), tender);
  }
}

TEST_F(LocateTest, WithNothingToReadOnlyTheViewerTabComesToTheFront) {
  const Fields finding = {{"工程ID", "3"}, {"工程名称", "土建"}, {"记录", "分部分项"}, {"清单编号", "A2"}};
  // No file loaded in either viewer: no node to read, no query to search.
  OpenWindow(false);
  DoubleClick("DBGridEhFbW", finding);
  EXPECT_EQ(WindowPage(), "TabSheetTb");
  DoubleClick("DBGridEhFbzW", finding);
  EXPECT_EQ(WindowPage(), "TabSheetZb");
  EXPECT_EQ(window->TenderViewer->SelectedProjectId, "");
  EXPECT_FALSE(window->TenderViewer->FDQueryFb.Active());

  // A loaded file whose project tree has no selected node.
  OpenWindow();
  window->BidViewer->TreeViewXm.Select(nullptr);
  DoubleClick("DBGridEhFbW", finding);
  EXPECT_EQ(WindowPage(), "TabSheetTb");
  EXPECT_EQ(window->BidViewer->SelectedProjectId, "1");
  EXPECT_EQ(window->BidViewer->RzPageControl1.active_page(), &window->BidViewer->TabSheetXmInfo);

  // A finding without tender data leaves its tender-data table open and empty.
  OpenWindow();
  const std::string tender = Seen(*window->TenderViewer, "属性名称");
  window->DBGridEhQfzW.DoubleClick();
  EXPECT_EQ(WindowPage(), "TabSheetZb");
  EXPECT_EQ(Seen(*window->TenderViewer, "属性名称"), tender);
}

TEST_F(LocateTest, AFindingOfTheUnitShownKeepsTheViewersSheets) {
  OpenWindow();
  browse::TFormReadZtb& viewer = *window->BidViewer;
  viewer.ChooseNodeAt(2);
  viewer.RzPageControl1.SetActivePage(viewer.TabSheetCl);
  viewer.RzPageControl1.SetActivePage(viewer.TabSheetFb);
  viewer.RzPageControl2.SetActivePage(viewer.TabSheetDeFb);
  // A finding of the other unit named 土建 (id 6): names come before ids, so the unit shown is searched,
  // without choosing its node again; the detail page turns to the analysis of the item found.
  DoubleClick("DBGridEhDj",
              {{"工程ID", "6"}, {"工程名称", "土建"}, {"记录", "分部分项"}, {"清单编号", "A2"}});
  EXPECT_EQ(Seen(viewer, "编号"), "node 2 id 3 | TabSheetFb | row 1 A2 | TabSheetGljFb R-A2");
  EXPECT_TRUE(viewer.FDQueryCl.Active());
}

TEST_F(LocateTest, AFeeFindingAboutTheProjectChoosesNodeZeroAgain) {
  OpenWindow();
  browse::TFormReadZtb& viewer = *window->BidViewer;
  viewer.RzPageControl1.SetActivePage(viewer.TabSheetXmfy);
  ASSERT_TRUE(viewer.FDQueryXmfy.Active());
  // A calculation finding about the project shown leaves the project's sheets open...
  DoubleClick("DBGridEhJs", {{"工程名称", "工程项目"}, {"记录", "建设项目信息"}, {"名称", "招标人"}});
  EXPECT_EQ(Seen(viewer, "属性名称"), "node 0 id 1 | TabSheetXmInfo | row 1 招标人");
  EXPECT_TRUE(viewer.FDQueryXmfy.Active());
  // ...a fee finding chooses node 0 once more, which closes them.
  DoubleClick("DBGridEhQfW", {{"工程名称", "工程项目"}, {"记录", "建设项目信息"}, {"名称", "某单位"}});
  EXPECT_EQ(Seen(viewer, "属性值"), "node 0 id 1 | TabSheetXmInfo | row 1 某单位");
  EXPECT_FALSE(viewer.FDQueryXmfy.Active());
}

}  // namespace
