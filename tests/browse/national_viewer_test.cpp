// The national viewer driven as a user drives it, over a staging database written here as the
// national loader writes it: the unit and project views with their moving sheets, the sheets opened on
// all rows of a unit, and the bill details re-arranged by the kind of the pressed row.
#include <gtest/gtest.h>

#include "browse/browse_fixture.h"
#include "browse/national_viewer.h"
#include "staging/staging_folder.h"
#include "staging/staging_schema.h"
#include "fixtures/memo_text.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace {

using fixtures::MemoFields;
using Texts = std::vector<std::string>;

class NationalViewerTest : public browsetest::BrowseTest {
 protected:
  void SetUp() override {
    BrowseTest::SetUp();
    folder = (scratch.path() / "gb").string();
    std::filesystem::create_directories(folder);
    platform::db::Connection connection;
    connection.open(platform::ResolvePath(staging::StagingDbPath(folder)).string());
    staging::CreateStagingSchema(connection);
    // The project, a 单项工程 and two units; 工程ID is the rowid.
    connection.exec(
        "insert into 工程项目_Gb (KEY, 工程ID, PARENT, LEVEL, 工程名称, Mark, 序号, Sort) values"
        " (1, 1, 0, 1, '国标项目', '', '1', 1), (2, 2, 1, 2, '一号楼', '', '1.1', 2),"
        " (3, 3, 2, 3, '土建', '定额', '1.1.1', 3), (4, 4, 2, 3, '安装', '定额', '1.1.2', 4);"
        "insert into 工料机 (工程ID, 编号, 材料明细, Sort) values (0, '全项目', '', 1),"
        " (3, '单位', '" + MemoFields({"0101", "0.8", "是"}) + "', 2);"
        "insert into 甲方指定评标材料 (工程ID, 编码, Sort) values (0, 'E0', 1), (3, 'E3', 2);"
        "insert into 费用汇总 (工程ID, 费用名称, 取费标准ID, Sort) values (3, '甲', '', 1), (3, '乙', '9', 2),"
        " (4, '丙', '', 3);"
        "insert into 清单表 (工程ID, Mark, 编号, 主要清单, 子目单价计算, 定额信息, 定额消耗量明细, Sort, KEY) values"
        " (3, '项', 'A', 1, '', '', '" + MemoFields({"R1", "2", "否"}) + "', 1, 1),"
        " (3, '定额', 'A1', 0, '" + MemoFields({"人工费", "RGF", "100", "20", "A", ""}) + "', '" +
        MemoFields({"定额编号", "A1"}) + "', '" + MemoFields({"R2", "3", "是"}) + "', 2, 2);"
        // a measure item without a fee standard, as the national loader writes it
        "insert into 措施表 (工程ID, Mark, 编号, 主要清单, 取费标准ID, Sort, KEY) values"
        " (3, '项', 'C', 1, NULL, 1, 1), (3, '定额', 'C1', 0, NULL, 2, 2)");
    connection.close();
    window.FormShow();
    window.BuildGbProjectTree(folder);
  }
  void Click(const std::string& caption) {
    window.TreeViewXm.Select(window.TreeViewXm.FindText(caption));
    window.TreeViewXmClick();
  }
  // The captions of the shown tabs, in page order.
  Texts Tabs() const {
    Texts captions;
    for (const auto* page : window.RzPageControl1.pages()) {
      if (page->tab_visible) captions.push_back(page->caption);
    }
    return captions;
  }
  static Texts Column(platform::forms::RowSource& rows, const std::string& field) {
    Texts texts;
    for (std::size_t i = 0; i < rows.RecordCount(); ++i) {
      rows.MoveTo(i);
      texts.push_back(rows.FieldText(field));
    }
    return texts;
  }

  std::string folder;
  browse::TFormReadZtb_Gb window;
};

const Texts kProjectView{"建设项目信息", "单项工程汇总", "编制说明", "材料价格", "甲方指定评标材料"};
const Texts kUnitView{"费用汇总", "分部分项", "单价措施", "主要清单", "其他措施",
                      "其他项目", "材料价格", "甲方指定评标材料", "甲方指定暂估价材料"};

TEST_F(NationalViewerTest, ProjectAndSectionNodesShowTheWholeProjectsLists) {
  EXPECT_EQ(window.NodeProjectIds, (Texts{"0", "0", "3", "4"}));
  for (const char* node : {"国标项目", "一号楼"}) {
    SCOPED_TRACE(node);
    Click(node);
    EXPECT_EQ(Tabs(), kProjectView);
    EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetXmInfo);
    window.RzPageControl1.SetActivePage(window.TabSheetCl);
    EXPECT_EQ(Column(window.FDQueryCl, "编号"), Texts{"全项目"});
    window.RzPageControl1.SetActivePage(window.TabSheetPbCl);
    EXPECT_EQ(Column(window.FDQueryPbCl, "编码"), Texts{"E0"});
  }
  window.RzPageControl1.SetActivePage(window.TabSheetXmfy);
  EXPECT_EQ(Column(window.FDQueryXmfy, "工程名称"), (Texts{"国标项目", "一号楼", "土建", "安装"}));
  for (const auto* tree : {&window.TreeViewQf, &window.TreeViewCs, &window.TreeViewZjCs, &window.TreeViewQt,
                           &window.TreeViewJrg}) {
    EXPECT_FALSE(tree->visible);
  }
}

TEST_F(NationalViewerTest, AUnitShowsNineSheetsAndTheMaterialsMoveBack) {
  Click("土建");
  EXPECT_EQ(Tabs(), kUnitView);
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetQf);
  // No fee-standard selection: every row of the unit.
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), (Texts{"甲", "乙"}));
  window.RzPageControl1.SetActivePage(window.TabSheetCl);
  EXPECT_EQ(Column(window.FDQueryCl, "编号"), Texts{"单位"});
  EXPECT_EQ(Column(window.MemTableEhCld, "不计价材料"), Texts{"是"});
  Click("国标项目");
  EXPECT_EQ(Tabs(), kProjectView);
  Click("安装");
  EXPECT_EQ(Tabs(), kUnitView);
  EXPECT_EQ(Column(window.FDQueryQf, "费用名称"), Texts{"丙"});
}

TEST_F(NationalViewerTest, APressArrangesTheBillDetailsByTheRowsKind) {
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetFb);
  // The sheet opens on the first row, an item with no build-up of its own.
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetGljFb);
  EXPECT_EQ(window.MemTableGljFb.RecordCount(), 0u);

  // An item: one sheet, its own consumption.
  window.DBGridEhFb.MouseDown(0);
  EXPECT_FALSE(window.TabSheetGljFb.tab_visible);
  EXPECT_FALSE(window.TabSheetDeFb.tab_visible);
  EXPECT_EQ(window.TabSheetXxlFb.caption, "工料机消耗量明细");
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetXxlFb);
  EXPECT_EQ(Column(window.MemTableEhXxlFb, "编号"), Texts{"R1"});

  // A quota: three sheets again, starting on its unit-price build-up.
  window.DBGridEhFb.MouseDown(1);
  EXPECT_TRUE(window.TabSheetGljFb.tab_visible);
  EXPECT_EQ(window.TabSheetXxlFb.caption, "定额消耗量明细");
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetGljFb);
  EXPECT_EQ(Column(window.MemTableGljFb, "计算基数"), Texts{"RGF"});
  // A second quota keeps the sheet the user chose.
  window.RzPageControl2.SetActivePage(window.TabSheetDeFb);
  window.DBGridEhFb.MouseDown(1);
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetDeFb);
  EXPECT_EQ(Column(window.MemTableEhDeFFb, "属性值"), Texts{"A1"});

  // The captions stay across a node change until the next press.
  window.DBGridEhFb.MouseDown(0);
  Click("安装");
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetFb);
  EXPECT_EQ(window.TabSheetXxlFb.caption, "工料机消耗量明细");
  EXPECT_FALSE(window.TabSheetGljFb.tab_visible);
  EXPECT_EQ(window.RzPageControl2.active_page(), &window.TabSheetGljFb);
}

TEST_F(NationalViewerTest, AMeasureItemWithoutFeeStandardListsItsQuotas) {
  Click("土建");
  window.RzPageControl1.SetActivePage(window.TabSheetZyXm);
  EXPECT_EQ(Column(window.FDQueryZyXm, "编号"), (Texts{"A", "C"}));
  window.RzPageControl5.SetActivePage(window.TabSheetZyXmDe);
  window.DBGridEhZyXm.MouseDown(1);
  EXPECT_EQ(Column(window.MemTableEhZyXmDe, "编号"), Texts{"C1"});
}

}  // namespace
