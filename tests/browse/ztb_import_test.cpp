// The regional loader: project information, notes, the project tree, fee standards, the fee summary
// and the renumbering at the end of a load.
#include "browse/ztb_import.h"

#include <gtest/gtest.h>

#include "browse/browse_fixture.h"
#include "browse/regional_viewer.h"
#include "browse/staging_load.h"
#include "platform/db/data_set.h"
#include "platform/shared_folders/paths.h"
#include "staging/staging_schema.h"

namespace {

using browsetest::RegionalXml;
using browsetest::UnitXml;
using Texts = std::vector<std::string>;

// Holds one window and checks a load through the staging database it leaves behind, not through
// the window's controls. Rows returns each record as one text with its columns joined by "|" and a
// null written as <null>.
class ZtbImportTest : public browsetest::BrowseTest {
 protected:
  // Loads the file in a window and returns its staging database.
  std::filesystem::path Load(const std::string& xml) {
    window.FormShow();
    window.OpenZtbFile(WriteXml("file.xml", xml), 0);
    // EXPECT is needed because an ASSERT macro returns without a value and does not compile in a
    // function that returns a path. The messages printed on failure show what the loader told the
    // user.
    EXPECT_EQ(window.LoadOk, 1) << testing::PrintToString(ui.Messages());
    return platform::ResolvePath(window.StagingDir) / "ztb.db";
  }

  // What the renumbering at the end of a load leaves of kBillRows (below).
  static void ExpectRenumbered(const std::string& file) {
    // Sort and KEY become the rowid. OO counts the 项 rows of a unit and is null on 部 rows, which
    // do not restart it: row 5 gets 3 although a 部 stands before it, and row 6, the first of unit
    // 2, gets 1. In 主要清单 "true" becomes 1 and a null becomes 0.
    EXPECT_EQ(Rows(file, "select Sort, KEY, OO, 主要清单 from 清单表 order by Sort"),
              (Texts{"1|1|<null>|1", "2|2|1|1", "3|3|2|0", "4|4|<null>|0", "5|5|3|0", "6|6|1|1"}));
    // Here the count also restarts when the fee standard changes from one row to the next. The
    // fourth row returns to standard 1 after a row of standard 2 and gets 1, not 3. The 定额 row
    // gets no number.
    EXPECT_EQ(Rows(file, "select OO from 措施表 order by Sort"), (Texts{"1", "2", "1", "1", "<null>", "1"}));
  }

  browse::TFormReadZtb window;
};

TEST_F(ZtbImportTest, ProjectInformationRowsInOrder) {
  // The file puts 投标信息 before 招标信息 and 编制人 before 招标人, the reverse of the expected rows, so the
  // order has to come from the loader and not from the document.
  const std::string xml =
      "<?xml version=\"1.0\"?><建设项目 项目编号=\"P-1\" 项目名称=\"项目\" 数据标准=\"标准\" 文件类型=\"1\" "
      "版本号=\"2.0\">"
      "<投标信息 质量承诺=\"合格\" 投标人=\"乙方\"/>"
      "<招标信息 编制人=\"张三\" 招标人=\"甲方\"/>"
      "<项目其他信息><明细 属性名称=\" 编制说明 \" 属性值=\"说明文字\"/><明细 属性名称=\"软件\" "
      "属性值=\"演示\"/></项目其他信息>"
      "<项目其他费用><费用 项目名称=\"勘察费\" 合价=\"1200.00\" 单位=\"项\"/></项目其他费用>"
      "</建设项目>";
  const auto db = Load(xml);
  // A heading row has an empty value and 类 in 分类, where the rows below it have null. Of the two
  // entries in 项目其他信息, 软件 lands here with the Mark 其他, while 编制说明 goes to 编制表.
  EXPECT_EQ(
      Rows(db, "select 属性名称, 属性值, 分类, Mark from 项目信息 order by Sort"),
      (Texts{"项目信息||类|项目", "项目编号|P-1|<null>|项目", "项目名称|项目|<null>|项目",
             "数据标准|标准|<null>|项目", "文件类型|1|<null>|项目", "版本号|2.0|<null>|项目",
             "招标信息||类|项目", "招标人|甲方|<null>|项目", "编制人|张三|<null>|项目", "投标信息||类|项目",
             "投标人|乙方|<null>|项目", "质量承诺|合格|<null>|项目", "软件|演示|<null>|其他"}));
  // The blanks around the name do not keep it from being recognised, and they are stored with it.
  EXPECT_EQ(Rows(db, "select 名称, 内容 from 编制表"), Texts{" 编制说明 |说明文字"});
  // 合价 comes back as 1200 and not as 1200.00, so it is held as a number. The absent 工作内容 is null.
  EXPECT_EQ(Rows(db, "select 项目名称, 单位, 合价, 工作内容 from 其他费用"), Texts{"勘察费|项|1200|<null>"});
}

TEST_F(ZtbImportTest, ProjectTreeNumbersSingleItemsAndUnits) {
  const std::string single =
      "<单项工程 工程名称=\"一号楼\" 总造价=\"10\">" + UnitXml("土建") + UnitXml("安装") + "</单项工程>";
  const std::string empty_single = "<单项工程 工程名称=\"二号楼\" 总造价=\"0\"/>";
  const auto db = Load(RegionalXml("<招标信息/><项目其他信息/>" + single + empty_single + UnitXml("室外")));
  // 工程ID counts the rows in document order, and PARENT holds the number of the enclosing row: 2
  // for 土建 inside 一号楼, 1 for 室外. 室外 stands directly under the project, yet it has LEVEL 3 like the
  // other units, and its 序号 is 1.5, not 1.3. Mark is set on units and is null on the project and
  // single items.
  EXPECT_EQ(Rows(db, "select 序号, LEVEL, PARENT, 工程名称, 工程ID, Mark from 工程项目 order by Sort"),
            (Texts{"1|1|0|工程项目|1|<null>", "1.1|2|1|一号楼|2|<null>", "1.1.1|3|2|土建|3|定额",
                   "1.1.2|3|2|安装|4|定额", "1.2|2|1|二号楼|5|<null>", "1.5|3|1|室外|6|定额"}));
}

TEST_F(ZtbImportTest, FileWithoutUnitsStillGivesEveryTreeRowItsId) {
  const auto db = Load(RegionalXml("<单项工程 工程名称=\"一号楼\" 总造价=\"10\"/>"));
  EXPECT_EQ(Rows(db, "select KEY, 工程ID from 工程项目 order by Sort"), (Texts{"1|1", "2|2"}));
}

TEST_F(ZtbImportTest, FeeStandardsAndNestedFeeSummary) {
  const std::string sections =
      "<取费标准>"
      "<明细 取费标准ID=\"1\" 取费标准名称=\"建筑\" 定额库号=\"Q1\" 是否默认取费=\"TRUE\"/>"
      "<明细 取费标准ID=\"2\" 取费标准名称=\"装饰\" 定额库号=\"Q1\" 是否默认取费=\"false\"/>"
      "<明细 取费标准ID=\"3\" 取费标准名称=\"安装\" 定额库号=\"Q2\" 是否默认取费=\"0\"/></取费标准>"
      "<费用汇总>"
      "<费用汇总分部 取费标准ID=\"0\"><费用汇总明细 序号=\"1\" 费用类别=\"1\" 费用代码=\"A\" "
      "费用名称=\"合计\" 费率=\"100\" 金额=\"99.50\"/></费用汇总分部>"
      "<费用汇总分部 取费标准ID=\"1\">"
      "<费用汇总明细 序号=\"1\" 费用类别=\"3\" 费用代码=\"B\" 费用名称=\"规费\" 费率=\"\">"
      "<费用汇总明细 序号=\"1.1\" 费用类别=\"31\" 费用代码=\"B1\" 费用名称=\"社保\" 费率=\"3\" 金额=\"1\">"
      "<费用汇总明细 序号=\"1.1.1\" 费用类别=\"311\" 费用代码=\"B11\" 费用名称=\"养老\" 费率=\"2\" "
      "备注=\"深\"/></费用汇总明细>"
      "<费用汇总明细 序号=\"1.2\" 费用类别=\"32\" 费用代码=\"B2\" 费用名称=\"住房\" "
      "费率=\"1\"/></费用汇总明细>"
      "<费用汇总明细 序号=\"2\" 费用类别=\"4\" 费用代码=\"C\" 费用名称=\"税金\" 费率=\"9\"/>"
      "</费用汇总分部></费用汇总>";
  const auto db = Load(RegionalXml(UnitXml("土建", sections)));
  // TRUE is stored as 1, false and 0 as 0. 工程ID is 2 because the project row takes 1.
  EXPECT_EQ(Rows(db, "select 工程ID, 取费标准ID, 取费标准名称, 是否默认取费 from 取费标准 order by Sort"),
            (Texts{"2|1|建筑|1", "2|2|装饰|0", "2|3|安装|0"}));
  // Nested details are flattened with the parent first: 1, 1.1, 1.1.1, 1.2, 2. At any of these
  // depths a row takes the 取费标准ID of its 费用汇总分部. A missing 金额 stays null instead of becoming 0.
  EXPECT_EQ(Rows(db, "select 取费标准ID, 序号, 费用名称, 金额, 备注 from 费用汇总 order by Sort"),
            (Texts{"0|1|合计|99.5|<null>", "1|1|规费|<null>|<null>", "1|1.1|社保|1|<null>",
                   "1|1.1.1|养老|<null>|深", "1|1.2|住房|<null>|<null>", "1|2|税金|<null>|<null>"}));
}

TEST_F(ZtbImportTest, FeeStandardFlagThatIsNoBooleanEndsTheLoad) {
  // The Load helper expects LoadOk to be 1, so a test of a failing load opens the file itself.
  window.FormShow();
  window.OpenZtbFile(
      WriteXml("file.xml", RegionalXml(UnitXml("土建",
                                               "<取费标准><明细 取费标准ID=\"1\" 取费标准名称=\"建筑\" "
                                               "定额库号=\"Q1\" 是否默认取费=\"是\"/></取费标准>"))),
      0);
  EXPECT_EQ(window.LoadOk, 0);
  // ASSERT stops the test here when no message came, because the next line reads the first
  // element.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("是否默认取费"), std::string::npos);
}

// The renumbering on rows as the bill and measure readers leave them.
// Bill rows of two units, 措施表 also of two fee standards: 部, 项 and 定额 rows, 主要清单 given or not.
struct BillRow {
  const char* table;
  int unit;
  const char* fee_standard;
  const char* mark;
  // A null pointer leaves the column unset, which is a different input from "0" although both end
  // as 0.
  const char* main;
};
// The order matters twice. The expected numbers go by a row's position within its table, and the
// second test below takes the rows in pairs and opens the table of the first for both, so a pair
// must not mix tables and the number of rows must stay even.
constexpr BillRow kBillRows[] = {
    {"清单表", 1, "1", "部", "1"}, {"清单表", 1, "1", "项", "true"}, {"清单表", 1, "1", "项", nullptr},
    {"清单表", 1, "1", "部", "0"}, {"清单表", 1, "1", "项", "0"},    {"清单表", 2, "1", "项", "1"},
    {"措施表", 1, "1", "项", "1"}, {"措施表", 1, "1", "项", "0"},    {"措施表", 1, "2", "项", "0"},
    {"措施表", 1, "1", "项", "0"}, {"措施表", 1, "1", "定额", "0"},  {"措施表", 2, "1", "项", "0"},
};

TEST_F(ZtbImportTest, RenumberingSetsSortKeyMainItemsAndItemNumbers) {
  const std::string file = (scratch.path() / "renumber.db").string();
  platform::db::Connection connection;
  connection.open(file);
  staging::CreateStagingSchema(connection);
  // Counting down makes the old Sort run against the order of insertion, so a renumbering that
  // followed the old Sort would come out reversed.
  int sort = 100;
  for (const BillRow& row : kBillRows) {
    platform::db::DataSet set;
    set.open_table(connection, row.table);
    set.append();
    set.field("工程ID").set_int64(row.unit);
    set.field("取费标准ID").set_text(row.fee_standard);
    set.field("Mark").set_text(row.mark);
    if (row.main) set.field("主要清单").set_text(row.main);
    set.field("Sort").set_int64(sort--);  // readers' own counters, replaced by the rowid
    set.post();
  }
  browse::RenumberStagingRows(connection);
  ExpectRenumbered(file);
}

// Rows written numbered, each table opened anew after every second row, come out as the renumbering
// leaves them, so that it rewrites none of them.
TEST_F(ZtbImportTest, BillRowsWrittenNumberedLeaveTheRenumberingNothingToChange) {
  const std::string file = (scratch.path() / "numbered.db").string();
  platform::db::Connection connection;
  connection.open(file);
  staging::CreateStagingSchema(connection);
  // A fresh StagingRows has to carry on from what the table already holds: the third bill row
  // needs Sort 3 and OO 2, although the two rows before it were written through another object.
  for (std::size_t i = 0; i < std::size(kBillRows); i += 2) {
    browse::StagingRows rows;
    ASSERT_TRUE(rows.Open(connection, kBillRows[i].table));
    // The argument is true for the table whose item numbers also restart with the fee standard.
    // The string_view makes this a comparison of characters, where two plain pointers would
    // compare addresses.
    rows.NumberAsRenumbered(std::string_view(kBillRows[i].table) == "措施表");
    for (const BillRow& row : {kBillRows[i], kBillRows[i + 1]}) {
      rows.Append();
      rows.SetInteger("工程ID", row.unit);
      rows.Set("取费标准ID", row.fee_standard);
      rows.Set("Mark", row.mark);
      if (row.main) rows.Set("主要清单", row.main);
      rows.Post();
    }
  }
  // In SQLite total_changes() counts the rows inserted, updated or deleted through this connection
  // since it was opened. An update that writes the same value counts too, so an equal total means
  // that no row was touched, not merely that the values stayed the same.
  const auto changes = [&] {
    platform::db::Statement total = connection.prepare("select total_changes()");
    total.step();
    return total.column(0).as_int64();
  };
  const std::int64_t before = changes();
  browse::RenumberStagingRows(connection);
  EXPECT_EQ(changes(), before);
  // Sharing the expectation with the test above ties the two ways of numbering together: a change
  // to one has to be made in the other.
  ExpectRenumbered(file);
}

}  // namespace
