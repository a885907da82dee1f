/*
 * Loads whole national project documents into a staging database and checks the rows that result
 * across its tables. LoadProject hands the document element to ImportGbProject, and the tests then
 * query project information, the project tree and the measures. Small hand-written documents cover
 * single rules, and the generated national sample covers all of them working together.
 */
#include <gtest/gtest.h>

#include "browse/gb_import.h"
#include "common/base64.h"
#include "hostgen/samples/sample_national.h"
#include "platform/text.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// These ten attributes give ten rows below the 项目信息 heading, so they fill rowids 1 to 11. A test
// below selects rowid>11 on that basis, so adding an attribute here means changing that number.
const std::string kRootAttributes =
    "Name='P' Number='N1' FileKind='2' ValuationMethod='清单计价' TaxModel='一般计税' StandardName='S' "
    "StandardNumber='SN' Scale='10' ScaleUnit='m2' MaterialPriceDate='2024-02'";

// Loads the document element of the XML into the fixture's staging database; the LoadOk it leaves.
int LoadProject(SectionFixture& f, const std::string& xml) {
  // Starts at 0 so that a returned 1 can only have been set by the import.
  int load_ok = 0;
  browse::ImportGbProject(f.staging, f.folder / "ztb.db", f.Section(xml), load_ok);
  return load_ok;
}

// Identifiers are encoded from code page 936 bytes, not UTF-8, so a test with Chinese text also
// checks the conversion back after decoding.
std::string Base64Of(const std::string& utf8) { return Base64Encode(platform::Utf8ToCp936(utf8)); }

// The project rows, the system rows with decoded identifiers, the precision rows and each party's
// heading before its rows, in that order.
TEST(GbProject, ProjectInformationRows) {
  SectionFixture f;
  // The ProjectInfo directly under the root must give no rows; only the one inside
  // ConstructionInfo counts. There BidderInfo is written first, yet the rows of ProjectInfo are
  // expected ahead of it, so the order is the importer's and not the document's.
  const std::string xml = "<ConstructionProject " + kRootAttributes + "><SystemInfo ID1='" + Base64Of("软件 V1") + "' ID2='" +
                          Base64Of("机器") + "' MakeDate='2024-03-20'/><ProjectInfo Designer='stray'/>" +
                          "<ConstructionInfo><Option ResPrecision='4' QuantityPrecision='2' CostPrecision='2' RatePrecision='3'/>"
                          "<BidderInfo BidName='投标人A'/><ProjectInfo Designer='设计院'/></ConstructionInfo></ConstructionProject>";
  EXPECT_EQ(LoadProject(f, xml), 1);
  const Rows expected = {
      {"项目信息", "", "类"},         {"项目编号", "N1", "<null>"},     {"项目名称", "P", "<null>"},
      {"文件类型", "2", "<null>"},     {"计价类别", "清单计价", "<null>"}, {"计税模式", "一般计税", "<null>"},
      {"数据交换标准名称", "S", "<null>"}, {"数据交换标准编号", "SN", "<null>"}, {"建设规模", "10", "<null>"},
      {"建设规模单位", "m2", "<null>"}, {"材料价格时间", "2024-02", "<null>"}, {"系统信息", "", "类"},
      {"编制软件信息", "软件 V1", "<null>"}, {"编制机器硬件信息", "机器", "<null>"}, {"文件生成时间", "2024-03-20", "<null>"},
      {"费用精度", "", "类"},         {"工料机消耗量小数位", "4", "<null>"}, {"工程量小数位", "2", "<null>"},
      {"金额小数位", "2", "<null>"},   {"费率小数位", "3", "<null>"},   {"估(概、预、结)算信息", "", "类"},
      {"设计单位", "设计院", "<null>"}, {"投标信息", "", "类"},          {"投标人", "投标人A", "<null>"},
  };
  EXPECT_EQ(f.Rows("select 属性名称, 属性值, 分类 from 项目信息 order by Sort"), expected);
  EXPECT_EQ(f.Rows("select count(*) from 项目信息 where Mark<>'项目'"), (Rows{{"0"}}));
  EXPECT_EQ(f.Rows("select 名称, 内容 from 编制表"), (Rows{{"编制说明", ""}}));
  EXPECT_EQ(f.Rows("select 工程名称, LEVEL, 序号, PARENT from 工程项目_Gb"), (Rows{{"P", "1", "1", "0"}}));
}

TEST(GbProject, SystemBlockNeedsId1AndEndsTheLoadWithoutId2) {
  SectionFixture f;
  // Without ID1 the whole block is skipped, heading included, even though ID2 and MakeDate are
  // present.
  LoadProject(f, "<ConstructionProject " + kRootAttributes + "><SystemInfo ID2='eA==' MakeDate='d'/></ConstructionProject>");
  EXPECT_EQ(f.Rows("select count(*) from 项目信息 where 属性名称='系统信息'"), (Rows{{"0"}}));

  SectionFixture g;
  const std::string error = browse_tests::LoadErrorOf([&] {
    LoadProject(g, "<ConstructionProject " + kRootAttributes + "><SystemInfo ID1='" + Base64Of("软件") + "'/></ConstructionProject>");
  });
  EXPECT_NE(error.find("ID2"), std::string::npos) << error;
  // The heading and the first identifier were written before the missing ID2 was noticed, and they
  // stay in the table after the error.
  EXPECT_EQ(g.Rows("select 属性名称 from 项目信息 where rowid>11 order by rowid"), (Rows{{"系统信息"}, {"编制软件信息"}}));
}

TEST(GbProject, IdentifierThatIsNoBase64IsKeptAndReported) {
  SectionFixture f;
  // The exclamation mark and Chinese characters lie outside the Base64 alphabet, so ID1 is stored
  // as it stands and one message is shown. The empty ID2 is stored as empty without a message.
  LoadProject(f, "<ConstructionProject " + kRootAttributes + "><SystemInfo ID1='不是!' ID2='' MakeDate='d'/></ConstructionProject>");
  EXPECT_EQ(f.Rows("select 属性值 from 项目信息 where 属性名称 in ('编制软件信息', '编制机器硬件信息') order by Sort"),
            (Rows{{"不是!"}, {""}}));
  EXPECT_EQ(f.ui.Messages(), std::vector<std::string>{"SystemInfo 的 ID1 不是有效的 Base64 编码，按原文显示。"});
}

// Each call adds a section and a unit, hence two rows in the project tree. After the root in row
// 1, the first unit is row 3 and the second row 5, which are the 工程ID values expected below.
std::string MeasureUnit(const std::string& measures) {
  return "<SectionalWorks Name='S'><UnitWorks Number='N' Name='U' ValuationMethod='v' TaxModel='t'><Preliminaries>" + measures +
         "</Preliminaries></UnitWorks></SectionalWorks>";
}

// An empty calc_type leaves the attribute out altogether instead of writing it empty.
std::string Measure(const std::string& name, const std::string& calc_type) {
  return "<WorkElement Number='M" + name + "' Name='" + name + "' Unit='项' Attr='' Rate='2.5' Total='10' " +
         (calc_type.empty() ? "" : "CalcType='" + calc_type + "'") + "/>";
}

// Items are numbered first (the items that stay keep their numbers), then the organisational
// measures move, numbered 1, 2, 3 ... across all units.
TEST(GbProject, OrganisationalMeasuresMoveToTheLumpSums) {
  SectionFixture f;
  // Items a to e are numbered 1 to 5 before b and c move away, so a, d and e keep 1, 4 and 5; in
  // the second unit g keeps 2. The types "3", "03" and "3.5" move, while "13" and "2" stay, so the
  // value is not matched by looking for a 3 in its text. The division named 施工组织措施项目 moves too,
  // without a number or amounts.
  const std::string first = MeasureUnit(Measure("a", "1") + Measure("b", "3") + Measure("c", "03") + Measure("d", "") +
                                        "<DivisionalWorks Name='施工组织措施项目'/>" + Measure("e", "13"));
  const std::string second = MeasureUnit(Measure("f", "3.5") + Measure("g", "2"));
  LoadProject(f, "<ConstructionProject " + kRootAttributes + "><ConstructionSummary><ConstructionCost>"
                 "<ProjectInstallationWorkCost>" + first + second +
                 "</ProjectInstallationWorkCost></ConstructionCost></ConstructionSummary></ConstructionProject>");
  EXPECT_EQ(f.Rows("select 名称, OO from 措施表 order by Sort"), (Rows{{"a", "1"}, {"d", "4"}, {"e", "5"}, {"g", "2"}}));
  EXPECT_EQ(f.Rows("select Sort, 序号, 名称, 费率, 合价, 工程ID from 其他措施 order by Sort"),
            (Rows{{"1", "Mb", "b", "2.5", "10", "3"},
                  {"2", "Mc", "c", "2.5", "10", "3"},
                  {"3", "<null>", "施工组织措施项目", "<null>", "<null>", "3"},
                  {"4", "Mf", "f", "2.5", "10", "5"}}));
}

// Every row of the national tree carries its own rowid as 工程ID, whatever follows the last unit.
TEST(GbProject, EveryTreeRowCarriesItsRowidAsProjectId) {
  struct Case {
    const char* name;
    std::string works;
  };
  const std::string unit = "<UnitWorks Number='N' Name='U' ValuationMethod='v' TaxModel='t'/>";
  // The cases vary what comes after the last unit, because a section there, or a tree without
  // units, has no later unit that could prompt the filling of its 工程ID.
  const Case cases[] = {
      {"a section after the last unit",
       "<SectionalWorks Name='A'>" + unit + "</SectionalWorks><SectionalWorks Name='B'/>"},
      {"a nested section after the unit",
       "<SectionalWorks Name='A'>" + unit + "<SectionalWorks Name='A1'/></SectionalWorks>"},
      {"no unit at all", "<SectionalWorks Name='A'/>"},
      {"a unit last", "<SectionalWorks Name='A'>" + unit + "</SectionalWorks>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SectionFixture f;
    LoadProject(
        f,
        "<ConstructionProject " + kRootAttributes +
            "><ConstructionSummary><ConstructionCost>"
            "<ProjectInstallationWorkCost>" +
            c.works +
            "</ProjectInstallationWorkCost></ConstructionCost></ConstructionSummary></ConstructionProject>");
    // Makes sure the tree has rows at all; on an empty table the next count would be 0 and prove
    // nothing.
    EXPECT_NE(f.Rows("select count(*) from 工程项目_Gb"), (Rows{{"0"}}));
    // Null is tested on its own because in SQL null<>rowid is not true, so such a row would escape
    // the count.
    EXPECT_EQ(f.Rows("select count(*) from 工程项目_Gb where 工程ID is null or 工程ID<>rowid"),
              (Rows{{"0"}}));
  }
}

// The national sample loads whole: every table a national file fills has rows, Sort follows the
// row ids, and every main item reads 1 and every other row 0.
TEST(GbProject, NationalSampleLoadsWhole) {
  SectionFixture f;
  EXPECT_EQ(LoadProject(f, hostgen::NationalSampleText({})), 1);
  // Each table must have rows before its Sort check means anything, and the table name in the
  // message tells which one failed.
  for (const char* table : {"项目信息", "编制表", "工程项目_Gb", "费用汇总", "工料机", "清单表", "措施表", "其他措施", "其他项目",
                            "甲方指定暂估价材料", "甲方指定评标材料", "规费表"}) {
    EXPECT_NE(f.Rows(std::string("select count(*) from ") + table), (Rows{{"0"}})) << table;
    EXPECT_EQ(f.Rows(std::string("select count(*) from ") + table + " where Sort<>rowid"), (Rows{{"0"}})) << table;
  }
  // A null flag needs its own condition, since not in yields null for it and the row would go
  // uncounted.
  EXPECT_EQ(f.Rows("select count(*) from 清单表 where 主要清单 not in (0, 1) or 主要清单 is null"), (Rows{{"0"}}));
  EXPECT_EQ(f.Rows("select count(*) from 工程项目_Gb where Mark='定额'"), (Rows{{"3"}}));
  EXPECT_EQ(f.Rows("select count(*) from 工料机 where 工程ID=0"), (Rows{{"3"}}));
}

}  // namespace
