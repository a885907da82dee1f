// The regional viewer driven as a user and the pre-check window drive it: the project tree, the unit
// and project views, the lazily opened sheets, the fee-standard trees and the sheets with statements of
// their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "browse/browse_fixture.h"
#include "browse/regional_viewer.h"
#include "fixtures/memo_text.h"
#include "platform/shared_folders/paths.h"

namespace {

using browsetest::RegionalXml;
using browsetest::UnitXml;
using browse::Sheet;
using Texts = std::vector<std::string>;

constexpr const char* kFeeStandards =
    "<取费标准><明细 取费标准ID=\"1\" 取费标准名称=\"建筑\" 定额库号=\"Q\" 是否默认取费=\"true\"/>"
    "<明细 取费标准ID=\"1'2\" 取费标准名称=\"引号\" 定额库号=\"Q\" 是否默认取费=\"false\"/></取费标准>";

// Each row of a grid's source as the given fields joined by "|"; the current row is kept.
Texts DetailRows(platform::forms::RowSource& rows, const Texts& fields) {
  const std::size_t current = rows.CurrentRow();
  Texts texts;
  for (std::size_t i = 0; i < rows.RecordCount(); ++i) {
    rows.MoveTo(i);
    std::string row;
    for (std::size_t f = 0; f < fields.size(); ++f) row += (f ? "|" : "") + rows.FieldText(fields[f]);
    texts.push_back(row);
  }
  if (current < rows.RecordCount()) rows.MoveTo(current);
  return texts;
}

class ViewerTest : public browsetest::BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    window.FormShow();
    const std::string single = "<单项工程 工程名称=\"一号楼\" 总造价=\"10\">" + UnitXml("土建", kFeeStandards) +
                               UnitXml("安装") + "</单项工程>";
    window.OpenZtbFile(
        WriteXml("file.xml", RegionalXml("<项目其他信息><明细 属性名称=\"编制说明\" 属性值=\"说明\"/>"
                                         "<明细 属性名称=\"软件\" 属性值=\"演示\"/></项目其他信息>" +
                                         single)),
        0);
    ASSERT_EQ(window.LoadOk, 1);
    database = platform::ResolvePath(window.StagingDir) / "ztb.db";
  }
  // Rows added to the staging database as the section readers would have written them.
  void Insert(const std::string& sql) {
    platform::db::Connection connection;
    connection.open(database.string());
    connection.exec(sql);
  }
  void Click(const std::string& caption) {
    window.TreeViewXm.Select(window.TreeViewXm.FindText(caption));
    window.TreeViewXmClick();
  }
  std::vector<bool> TabsShown() const {
    std::vector<bool> shown;
    for (int i = 0; i < browse::kSheetCount; ++i) shown.push_back(window.SheetPage(static_cast<Sheet>(i)).tab_visible);
    return shown;
  }
  static Texts Column(platform::forms::RowSource& rows, const std::string& field) { return DetailRows(rows, {field}); }
  static Texts Captions(const platform::forms::TreeView& tree) {
    Texts texts;
    for (const auto* node : tree.Nodes()) texts.push_back(node->text);
    return texts;
  }

  browse::TFormReadZtb window;
  std::filesystem::path database;
};

TEST_F(ViewerTest, ALoadShowsTheProjectView) {
  EXPECT_EQ(Captions(window.TreeViewXm), (Texts{"工程项目", "一号楼", "土建", "安装"}));
  EXPECT_EQ(window.NodeProjectIds, (Texts{"1", "2", "3", "4"}));
  Texts serials;
  for (std::size_t i = 0; i <= window.NodeProjectIds.size(); ++i) serials.push_back(window.NodeSerial(i));
  EXPECT_EQ(serials, (Texts{"1", "1.1", "1.1.1", "1.1.2", ""}));
  EXPECT_EQ(window.TreeViewXm.selected(), window.TreeViewXm.NodeAt(0));
  std::vector<bool> project_view(browse::kSheetCount, false);
  for (int i = browse::kUnitSheetCount; i < browse::kSheetCount; ++i) project_view[i] = true;
  EXPECT_EQ(TabsShown(), project_view);
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetXmInfo);
  EXPECT_EQ(Column(window.FDQueryXmInfo, "属性名称"), (Texts{"项目信息", "项目编号", "项目名称", "数据标准", "文件类型"}));

  window.RzPageControl1.SetActivePage(window.TabSheetQtXx);
  EXPECT_EQ(Column(window.FDQueryQtXx, "属性名称"), Texts{"软件"});
  window.RzPageControl1.SetActivePage(window.TabSheetSm);
  EXPECT_EQ(window.RzMemo1.Text(), "说明");
  window.RzPageControl1.SetActivePage(window.TabSheetXmfy);
  EXPECT_EQ(Column(window.FDQueryXmfy, "序号"), (Texts{"1", "1.1", "1.1.1", "1.1.2"}));
}

// What the command line prints comes from these: the tree, the node a name stands for, a sheet's rows.
TEST_F(ViewerTest, TheTreeAndTheSheetsAsData) {
  const std::vector<browse::TreeEntry> tree = window.ProjectTree();
  ASSERT_EQ(tree.size(), 4u);
  Texts paths, ids;
  for (const browse::TreeEntry& node : tree) {
    paths.push_back(node.path + "@" + std::to_string(node.level));
    ids.push_back(node.project_id.value_or("none"));
  }
  EXPECT_EQ(paths, (Texts{"工程项目@0", "工程项目/一号楼@1", "工程项目/一号楼/土建@2", "工程项目/一号楼/安装@2"}));
  EXPECT_EQ(ids, (Texts{"1", "2", "3", "4"}));
  EXPECT_EQ(tree[1].children, (std::vector<std::size_t>{2, 3}));
  EXPECT_TRUE(tree[3].children.empty());

  const struct {
    const char* name;
    std::optional<std::size_t> index;
  } names[] = {{"工程项目/一号楼/安装", 3}, {"1.1", 1}, {"1.1.1", 2}, {"安装", std::nullopt}, {"9", std::nullopt}};
  for (const auto& name : names) EXPECT_EQ(window.NodeIndexByName(name.name), name.index) << name.name;

  EXPECT_FALSE(window.ChooseNodeShowing(0, Sheet::kQf)) << "the project view has no unit sheets";
  EXPECT_TRUE(window.ChooseNodeShowing(0, Sheet::kSm));
  const browse::SheetView memo = window.ShowSheet(Sheet::kSm);
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetSm);
  EXPECT_TRUE(memo.memo);
  EXPECT_EQ(memo.text, "说明");

  const browse::SheetView info = window.ShowSheet(Sheet::kXmInfo);
  ASSERT_FALSE(info.memo);
  ASSERT_EQ(info.titles.size(), info.fields.size());
  const auto name_column = std::find(info.fields.begin(), info.fields.end(), "属性名称") - info.fields.begin();
  ASSERT_LT(static_cast<std::size_t>(name_column), info.fields.size());
  Texts names_shown;
  for (const auto& row : info.rows) {
    ASSERT_EQ(row.size(), info.fields.size());
    names_shown.push_back(row[static_cast<std::size_t>(name_column)].text);
  }
  EXPECT_EQ(names_shown, (Texts{"项目信息", "项目编号", "项目名称", "数据标准", "文件类型"}));

  EXPECT_TRUE(window.ChooseNodeShowing(2, Sheet::kQf));
  EXPECT_EQ(window.SelectedProjectId, "3");
}

TEST_F(ViewerTest, AUnitShowsItsSheetsAndFeeStandardTrees) {
  Insert("insert into 费用汇总 (工程ID, 取费标准ID, 费用名称) values (3, '0', '总价'), (3, '1', '建筑'),"
         " (3, '1''2', '引号'), (3, '1', '其他'), (4, '0', '别的单位')");
  Click("土建");
  std::vector<bool> unit_view(browse::kSheetCount, false);
  for (int i = 0; i < browse::kUnitSheetCount; ++i) unit_view[i] = true;
  EXPECT_EQ(TabsShown(), unit_view);
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetQfstd);
  EXPECT_EQ(window.SelectedProjectId, "3");
  EXPECT_EQ(Column(window.FDQueryQfstd, "取费标准ID"), (Texts{"1", "1'2"}));

  window.RzPageControl1.SetActivePage(window.TabSheetQf);
  EXPECT_EQ(Captions(window.TreeViewQf), (Texts{"取费标准", "0", "1", "1'2"}));
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), Texts{"总价"});
  // A fee-standard id is matched exactly as text, a quote in it too.
  window.TreeViewQf.Select(window.TreeViewQf.FindText("1'2"));
  window.TreeViewQfClick();
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), Texts{"引号"});
  window.TreeViewQf.Select(window.TreeViewQf.FindText("1"));
  window.TreeViewQfClick();
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), (Texts{"建筑", "其他"}));
  // The top node stands for nothing of its own: the click goes to "0".
  window.TreeViewQf.Select(window.TreeViewQf.FindText("取费标准"));
  window.TreeViewQfClick();
  EXPECT_EQ(window.TreeViewQf.selected()->text, "0");
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), Texts{"总价"});

  // Another node closes every sheet; its sheets are queried anew, its trees start again at "0".
  Click("安装");
  EXPECT_FALSE(window.FDQueryQf.Active());
  window.RzPageControl1.SetActivePage(window.TabSheetQf);
  EXPECT_EQ(Captions(window.TreeViewQf), (Texts{"取费标准", "0"}));
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), Texts{"别的单位"});
}

TEST_F(ViewerTest, MainItemsAreTheUnitsMainBillAndMeasureItems) {
  Insert("insert into 清单表 (工程ID, 取费标准ID, Mark, 编号, 主要清单, Sort, KEY) values"
         " (3, '1', '项', 'A', 1, 1, 1), (3, '1', '项', 'B', 0, 2, 2), (3, '1', '部', 'C', 1, 3, 3),"
         " (3, '0', '项', 'D', 1, 4, 4), (4, '1', '项', 'E', 1, 5, 5);"
         "insert into 措施表 (工程ID, 取费标准ID, Mark, 编号, 主要清单, Sort, KEY) values"
         " (3, '1', '项', 'F', 1, 1, 1), (3, '0', '项', 'G', 1, 2, 2), (3, '', '项', 'H', 1, 3, 3),"
         " (3, NULL, '项', 'I', 1, 4, 4), (3, '2', '定额', 'J', 1, 5, 5)");
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetZyXm);
  EXPECT_EQ(Column(window.FDQueryZyXm, "编号"), (Texts{"A", "D", "F"}));
}

TEST_F(ViewerTest, ContractorMaterialsFollowTheAdjustmentMethod) {
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetCbrCl);
  EXPECT_EQ(window.RzPanel13.caption, "造价信息差额调整法");
  EXPECT_EQ(window.DBGridEhCbrCl.columns.size(), 12u);

  Insert("insert into 差额调整方法 (工程ID, 差额调整方法) values (4, '价格指数差额调整法');"
         "insert into 承包人材料_价格指数 (工程ID, 名称) values (4, '钢筋')");
  Click("安装");
  window.RzPageControl1.SetActivePage(window.TabSheetCbrCl);
  EXPECT_EQ(window.RzPanel13.caption, "价格指数差额调整法");
  EXPECT_EQ(window.DBGridEhCbrCl.columns.size(), 8u);
  EXPECT_EQ(Column(window.FDQueryCbrCl, "名称"), Texts{"钢筋"});
}

// A sheet opens when it becomes the active page by a real change of a shown tab, and stays open with
// its rows until another node is chosen.
TEST_F(ViewerTest, SheetsOpenOnARealChangeOfAShownTab) {
  Click("土建");
  window.FDQueryQfstd.Close();
  window.RzPageControl1.SetActivePage(window.TabSheetQfstd);  // already active: no event
  EXPECT_FALSE(window.FDQueryQfstd.Active());
  window.RzPageControl1.SetActivePage(window.TabSheetXmInfo);  // hidden in the unit view: no event
  EXPECT_FALSE(window.FDQueryXmInfo.Active());
  window.RzPageControl1.SetActivePage(window.TabSheetPbCl);
  EXPECT_TRUE(window.FDQueryPbCl.Active());
}

TEST_F(ViewerTest, DetailsFollowThePressedRowAndThePage) {
  const std::string a = fixtures::MemoFields({"R1", "人工", "工日", "2", "100", "200"}) + "\r\n" +
                        fixtures::MemoFields({"M1", "水泥", "t", "1", "300", "300"}) + "\r\n";
  const std::string q = fixtures::MemoFields({"R2", "机械", "台班", "1", "50", "50"});
  const std::string info = fixtures::MemoFields({"定额编号", "A1-1"});
  Insert("insert into 清单表 (工程ID, Mark, 编号, 工料机分析表, 定额信息, Sort, KEY) values"
         " (3, '项', 'A', '" + a + "', '', 1, 1), (3, '定额', 'A1-1', '" + q + "', '" + info + "', 2, 2)");
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetFb);
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetGljFb);
  EXPECT_EQ(DetailRows(window.MemTableGljFb, {"Sort", "编号", "金额"}), (Texts{"1|R1|200", "2|M1|300"}));

  // Moving with the keyboard leaves the details; a press shows the pressed row's.
  window.FDQueryFb.MoveTo(1);
  EXPECT_EQ(window.MemTableGljFb.RecordCount(), 2u);
  window.DBGridEhFb.MouseDown(1);
  EXPECT_EQ(DetailRows(window.MemTableGljFb, {"Sort", "编号", "金额"}), Texts{"1|R2|50"});
  window.RzPageControl2.SetActivePage(window.TabSheetDeFb);
  EXPECT_EQ(DetailRows(window.MemTableEhDeFFb, {"属性名称", "属性值"}), Texts{"定额编号|A1-1"});

  // After another node the sheet opens anew on its first page and first row.
  Click("安装");
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetFb);
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetGljFb);
  EXPECT_EQ(window.MemTableGljFb.RecordCount(), 2u);
}

// The quota list of a main item is the quotas under that very item, its description rows passed over,
// even when an item of the other table has the same code.
TEST_F(ViewerTest, QuotaListOfAMainItemIsTheItemsOwnQuotas) {
  Insert("insert into 清单表 (工程ID, 取费标准ID, Mark, 编号, 名称, 主要清单, Sort, KEY) values"
         " (3, '1', '项', 'X', '项目', 1, 1, 1), (3, '1', '描述', '', '续行', 0, 2, 2),"
         " (3, '1', '定额', 'Q1', '一', 0, 3, 3), (3, '1', '定额', 'Q2', '二', 0, 4, 4),"
         " (3, '1', '项', 'Y', '无定额', 1, 5, 5), (3, '1', '项', 'Z', '下一', 0, 6, 6),"
         " (3, '1', '定额', 'Q9', '别的', 0, 7, 7);"
         "insert into 措施表 (工程ID, 取费标准ID, Mark, 编号, 名称, 主要清单, Sort, KEY) values"
         " (3, '1', '项', 'X', '措施', 1, 1, 1), (3, '1', '定额', 'M1', '措施定额', 0, 2, 2)");
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetZyXm);
  EXPECT_EQ(Column(window.FDQueryZyXm, "名称"), (Texts{"项目", "无定额", "措施"}));
  window.RzPageControl5.SetActivePage(window.TabSheetZyXmDe);
  EXPECT_EQ(DetailRows(window.MemTableEhZyXmDe, {"Sort", "编号", "Mark"}), (Texts{"1|Q1|定额", "2|Q2|定额"}));
  window.DBGridEhZyXm.MouseDown(1);
  EXPECT_TRUE(DetailRows(window.MemTableEhZyXmDe, {"编号"}).empty());
  window.DBGridEhZyXm.MouseDown(2);
  EXPECT_EQ(DetailRows(window.MemTableEhZyXmDe, {"编号"}), Texts{"M1"});
}

TEST_F(ViewerTest, MaterialDetailsShowTheSupplierOfEachPart) {
  Insert("insert into 工料机 (工程ID, 编号, 材料明细, Sort) values (3, 'P1', '" +
         fixtures::MemoFields({"0101", "0.8", ""}) + "\r\n" + fixtures::MemoFields({"0102", "1.2", "甲供"}) +
         "\r\n', 1)");
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetCl);
  EXPECT_EQ(DetailRows(window.MemTableEhCld, {"编号", "数量", "供应方"}), (Texts{"0101|0.8|", "0102|1.2|甲供"}));
}

// How the pre-check window steers a viewer to a finding: a unit's node by its id, a fee standard in a
// sheet's tree by its text, a row by the whole value of a column.
TEST_F(ViewerTest, AFindingIsBroughtIntoView) {
  Insert("insert into 费用汇总 (工程ID, 取费标准ID, 费用类别, 费用名称, Sort) values"
         " (3, '1', 'A', '甲', 1), (3, '1', 'B', '乙', 2), (3, '0', 'B', '全', 3)");
  EXPECT_EQ(window.NodeIndexOf("3"), 2u);
  EXPECT_EQ(window.NodeIndexOf("9"), std::nullopt);
  window.ChooseNodeAt(2);
  EXPECT_EQ(window.SelectedProjectId, "3");
  window.RzPageControl1.SetActivePage(window.TabSheetQf);

  window.ChooseFeeStandard(Sheet::kQf, "1");
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), (Texts{"甲", "乙"}));
  EXPECT_TRUE(window.LocateRow(Sheet::kQf, "费用类别", "B"));
  EXPECT_EQ(window.FDQueryQf.FieldText("费用名称"), "乙");
  // Letter case counts; a miss keeps the current row.
  EXPECT_FALSE(window.LocateRow(Sheet::kQf, "费用类别", "a"));
  EXPECT_EQ(window.FDQueryQf.FieldText("费用名称"), "乙");

  // "0" is the unit as a whole, never the top node; an unknown fee standard keeps the selection.
  window.ChooseFeeStandard(Sheet::kQf, "0");
  EXPECT_EQ(window.TreeViewQf.AbsoluteIndex(window.TreeViewQf.selected()), 1);
  window.ChooseFeeStandard(Sheet::kQf, "7");
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), Texts{"全"});
}

TEST(ViewerBeforeLoad, NothingHappensBeforeAFileIsLoaded) {
  fixtures::ScriptedUi ui;
  browse::TFormReadZtb window;
  window.FormShow();
  window.RzPageControl1.SetActivePage(window.TabSheetQf);
  window.TreeViewQfClick();
  window.TreeViewXmClick();
  window.RzPageControl2Change();
  window.RzPageControl5Change();
  window.DBGridEhCl.MouseDown(0);
  EXPECT_FALSE(window.FDQueryQf.Active());
  EXPECT_EQ(window.TreeViewQf.Count(), 0u);
  EXPECT_EQ(window.MemTableGljFb.RecordCount(), 0u);
  EXPECT_TRUE(ui.Messages().empty());
}

}  // namespace
