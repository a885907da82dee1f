/*
 * Loads small exchange files into the scratch tables and compares the rows, printed by Dump, with
 * expected text. SetUp creates the tables, which has to come before loading; TenderRows then loads
 * units as a tender and returns the rows of zbf. The tests of materials, project facts and
 * failures also read other tables, and load the bid under the tag tbf where they need one.
 */
#include <gtest/gtest.h>

#include <string>

#include "checks/five_point.h"
#include "five_point_fixture.h"
#include "fixtures/scratch_folder.h"

namespace {

using checks_test::Dump;
using checks_test::ExchangeFile;
using checks_test::Load;
using checks_test::Unit;

class FivePointLoaders : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(run.CreateScratchTables()); }
  // Loads one tender file with the units and returns the dump of zbf.
  std::string TenderRows(const std::string& units) {
    Load(run, folder, "t.gxzb", ExchangeFile("文件类型=\"0\"", units), "zbf");
    return Dump(run, "zbf");
  }
  fixtures::ScratchFolder folder;
  checks::FivePointRun run;
};

// Rows on three levels are counted, stored or not: 总造价 is 1, 劳保 2, 小计 3. 太深 lies on a fourth level
// and is not counted, so 税 becomes 4 and 无ID 5. The rate abc is stored as no value, and a part
// without an ID keeps its row under an empty fee-standard name.
TEST_F(FivePointLoaders, FeeSummaryCountsEveryVisitedRowAndSkipsTheWholeUnit) {
  const std::string rows = TenderRows(Unit("U", R"(<费用汇总>
  <费用汇总分部 取费标准ID="0"><费用汇总明细 序号="1" 费用类别="9" 费用名称="整体" 费率="1"/></费用汇总分部>
  <费用汇总分部 取费标准ID="1">
    <费用汇总明细 序号="1" 费用类别="20" 费用名称="总造价" 费率="0">
      <费用汇总明细 序号="1.1" 费用类别="9" 费用名称="劳保" 费率="3.55">
        <费用汇总明细 序号="1.1.1" 费用类别="21" 费用名称="小计" 费率="1">
          <费用汇总明细 序号="9" 费用类别="10" 费用名称="太深" 费率="1"/>
        </费用汇总明细>
      </费用汇总明细>
    </费用汇总明细>
    <费用汇总明细 序号="2" 费用类别="27" 费用名称="税" 费率="abc"/>
  </费用汇总分部>
  <费用汇总分部><费用汇总明细 序号="1" 费用类别="22" 费用名称="无ID" 费率="2"/></费用汇总分部>
</费用汇总>)"));
  EXPECT_EQ(rows,
            "U：取费标准名称=建筑|2|1.1|劳保||3.55|~|费率检查|费用汇总\n"
            "U：取费标准名称=建筑|4|2|税||~|~|费率检查|费用汇总\n"
            "U：取费标准名称=|5|1|无ID||2|~|费率检查|费用汇总\n");
}

// Blanks at the ends of a name and around its line breaks are dropped, and two breaks become one.
// A 分部 that has both 编号 and 编码 is still walked as a division: A2 inside it is loaded, while X
// gives no row.
TEST_F(FivePointLoaders, BoqItemsAtEveryDepthWithCleanedNames) {
  const std::string rows = TenderRows(Unit("U", R"(<分部分项>
  <分部 编号="01" 名称="土方">
    <清单项目 编码="A1" 名称="  挖土方&#9;&#13;&#10;&#13;&#10; 1.土壤类别：三类 " 单位="m3" 工程量="10.5"/>
    <分部 编号="0101" 编码="X" 名称="既有编号又有编码">
      <清单项目 编码="A2" 名称="填方" 单位="m3" 工程量="abc"/>
    </分部>
    <清单项目 编码="A3" 名称="运土" 单位="m3" 工程量="3"/>
  </分部>
  <清单项目 编码="A4" 名称="顶层" 单位="m2"/>
  <说明 名称="既无编号也无编码"/>
</分部分项>)"));
  EXPECT_EQ(rows,
            "U|1|A1|挖土方\\r\\n1.土壤类别：三类|m3|10.5|~|项|分部分项\n"
            "U|2|A2|填方|m3|~|~|项|分部分项\n"
            "U|3|A3|运土|m3|3|~|项|分部分项\n"
            "U|4|A4|顶层|m2|~|~|项|分部分项\n");
}

TEST_F(FivePointLoaders, DivisionsNestedVeryDeepAreWalkedWithoutRecursion) {
  std::string boq = "<分部分项>";
  // A walk that recursed once per level would need 20,000 nested calls here. Divisions are not
  // counted, so the item inside them is number 1.
  for (int i = 0; i < 20000; ++i) boq += "<分部 编号=\"1\">";
  boq += "<清单项目 编码=\"深\" 名称=\"n\" 单位=\"m\" 工程量=\"1\"/>";
  for (int i = 0; i < 20000; ++i) boq += "</分部>";
  boq += "</分部分项>";
  EXPECT_EQ(TenderRows(Unit("U", boq)), "U|1|深|n|m|1|~|项|分部分项\n");
}

// Titles in 技术措施费用 give no rows; the items below them are numbered 1 to 3 in document order. In B
// the category 5 rate takes two numbers, 3 for its 项 row and 4 for the 费率检查 row that carries the
// category. The rate without 序号 is neither stored nor counted, so 优良工程 gets 5.
TEST_F(FivePointLoaders, MeasuresShareOneCountAcrossUnitPriceItemsAndRates) {
  const std::string rows = TenderRows(Unit("A", R"(<措施项目>
  <措施项目分部 取费标准ID="0"><其他措施部分><措施费用 序号="1" 名称="整体" 费用类别="6" 费率="1"/></其他措施部分></措施项目分部>
  <措施项目分部 取费标准ID="1"><技术措施部分>
    <技术措施费用 序号="1" 名称="脚手架">
      <技术措施费用 序号="1.1" 名称="子标题"><清单项目 编码="C1" 名称="里脚手架" 单位="m2" 工程量="5"/></技术措施费用>
      <清单项目 编码="B1" 名称="外脚手架" 单位="m2" 工程量="6"/>
    </技术措施费用>
    <清单项目 编码="A1" 名称="模板" 单位="m2" 工程量="7"/>
  </技术措施部分></措施项目分部>
</措施项目>)") + Unit("B", R"(<措施项目><措施项目分部 取费标准ID="2"><其他措施部分>
  <措施费用 序号="1" 名称="夜间施工" 单位="项" 费用类别="2" 费率="0.5"/>
  <措施费用 序号="2" 名称="安全文明" 单位="项" 费用类别="5" 费率="7.36"/>
  <措施费用 名称="无序号" 费用类别="7" 费率="1"/>
  <措施费用 序号="3" 名称="优良工程" 单位="项" 费用类别="7" 费率="1"/>
</其他措施部分></措施项目分部></措施项目>)"));
  EXPECT_EQ(rows,
            "A|1|C1|里脚手架|m2|5|~|项|技术措施\n"
            "A|2|B1|外脚手架|m2|6|~|项|技术措施\n"
            "A|3|A1|模板|m2|7|~|项|技术措施\n"
            "B：取费标准名称=安装|2|1|夜间施工|项|0.5|2|费率检查|总价措施\n"
            "B：取费标准名称=安装|3|2|安全文明|项|7.36|~|项|总价措施\n"
            "B：取费标准名称=安装|4|2|安全文明|项|7.36|5|费率检查|总价措施\n"
            "B：取费标准名称=安装|5|3|优良工程|项|1|~|项|总价措施\n");
}

// Groups of category 1 and 5 are loaded, those of category 3 are not. A detail row takes the label
// of its group whether it is nested below the heading row, as 设计变更, or follows it on the same
// level, as 幕墙.
TEST_F(FivePointLoaders, OtherItemsNestedAndFlatCarryTheirGroupLabel) {
  const std::string rows = TenderRows(Unit("U", R"(<其他项目>
  <其他项目分部 取费标准ID="0"><其他项目明细 序号="1" 名称="整体" 费用类别="1" 合价="1"/></其他项目分部>
  <其他项目分部 取费标准ID="1">
    <其他项目明细 序号="1" 名称="暂列金额" 单位="项" 费用类别="1" 合价="50000">
      <其他项目明细 序号="1.1" 名称="设计变更" 单位="项" 费用类别="11" 合价="30000"/>
      <其他项目明细 序号="1.2" 名称="政策调整" 单位="项" 合价="20000"/>
    </其他项目明细>
    <其他项目明细 序号="2" 名称="计日工" 费用类别="3" 合价="10"/>
  </其他项目分部>
  <其他项目分部 取费标准ID="2">
    <其他项目明细 序号="1" 名称="专业工程暂估价" 费用类别="5" 合价="800"/>
    <其他项目明细 序号="1.1" 名称="幕墙" 合价="800"/>
    <其他项目明细 序号="2" 名称="总承包服务费" 费用类别="3" 合价="12"/>
  </其他项目分部>
</其他项目>)"));
  EXPECT_EQ(rows,
            "U||1|暂列金额|项|50000|~|建筑：暂列金额|其他项目\n"
            "U||1.1|设计变更|项|30000|~|建筑：暂列金额|其他项目\n"
            "U||1.2|政策调整|项|20000|~|建筑：暂列金额|其他项目\n"
            "U||1|专业工程暂估价||800|~|安装：专业工程暂估价|其他项目\n"
            "U||1.1|幕墙||800|~|安装：专业工程暂估价|其他项目\n");
}

// Type 4 comes first and names no kind, which leaves the label 建筑： bare. Type 2 sets 材料, and type
// 9 names no kind either but keeps 材料 from the row before, so the order of the rows matters.
TEST_F(FivePointLoaders, DayWorkCarriesItsKindAndStartsWithTheBareColon) {
  const std::string rows = TenderRows(Unit("U", R"(<计日工>
  <计日工分部 取费标准ID="0"><计日工明细 编码="R0" 名称="整体" 费用类型="1" 工程量="1"/></计日工分部>
  <计日工分部 取费标准ID="1">
    <计日工明细 编码="X1" 名称="杂项" 单位="项" 费用类型="4" 工程量="1"/>
    <计日工明细 编码="C1" 名称="水泥" 单位="t" 费用类型="2" 工程量="2"/>
    <计日工明细 编码="C2" 名称="砂" 单位="m3" 费用类型="9" 工程量="3"/>
  </计日工分部>
</计日工>)"));
  EXPECT_EQ(rows,
            "U||X1|杂项|项|1|~|建筑：|计日工\n"
            "U||C1|水泥|t|2|~|建筑：材料|计日工\n"
            "U||C2|砂|m3|3|~|建筑：材料|计日工\n");
}

TEST_F(FivePointLoaders, MaterialListsWithTheFlagAtZero) {
  Load(run, folder, "t.gxzb", ExchangeFile("文件类型=\"0\"", Unit("U", R"(
<甲方指定评标材料><明细 编码="P1" 名称="水泥" 单位="t" 控制单价=""/><明细 编码="P2" 名称="砂" 单位="m3" 控制单价="95"/></甲方指定评标材料>
<甲方指定暂估价材料><明细 编码="Z1" 名称="钢筋" 单位="t" 单价="4280"/></甲方指定暂估价材料>
<发包人提供材料和工程设备一览表><明细 序号="1" 编码="F1" 名称="钢" 名称规格型号="钢 HPB300" 单位="t"/></发包人提供材料和工程设备一览表>
<承包人提供主要材料和工程设备><明细 序号="2" 编码="C1" 名称="砂" 名称规格型号="中砂" 单位="m3" 投标单价="110"/></承包人提供主要材料和工程设备>)")),
       "zbf");
  // The first two lists are stored by 编码 and 名称, the last two by 序号 and 名称规格型号. The 单价 4280 of Z1
  // is not stored, so its price has no value.
  EXPECT_EQ(Dump(run, "Tmp_ClZb"),
            "P1|水泥|t|U|~|甲方评标材料\n"
            "P2|砂|m3|U|95|甲方评标材料\n"
            "Z1|钢筋|t|U|~|甲方暂估价材料\n"
            "1|钢 HPB300|t|U|~|发包人主要材料\n"
            "2|中砂|m3|U|110|承包人主要材料\n");
  // The tag picks the table, here Tmp_ClTb. An absent name or unit becomes empty text, an absent
  // price no value.
  Load(run, folder, "b.gxtb", ExchangeFile("文件类型=\"1\"", Unit("U", "<甲方指定评标材料><明细 编码=\"P1\"/></甲方指定评标材料>")),
       "tbf");
  EXPECT_EQ(Dump(run, "Tmp_ClTb"), "P1|||U|~|甲方评标材料\n");
}

TEST_F(FivePointLoaders, ProjectFactsOfTenderAndBid) {
  // The second unit has the first one's fee-standard ID under another name; a child of the 单项工程
  // that is not a 单位工程 is loaded as a unit all the same.
  const std::string units =
      Unit("A", R"(<费用汇总><费用汇总分部 取费标准ID="1"><费用汇总明细 序号="1" 费用类别="9" 费用名称="劳保" 费率="3"/></费用汇总分部></费用汇总>)") +
      R"(<单位工程 工程名称="B"><取费标准><取费标准明细 取费标准ID="1" 取费标准名称="市政"/></取费标准>
<费用汇总><费用汇总分部 取费标准ID="1"><费用汇总明细 序号="1" 费用类别="9" 费用名称="劳保" 费率="3"/></费用汇总分部></费用汇总></单位工程>
<说明 工程名称="C"/>)";
  Load(run, folder, "t.gxzb", ExchangeFile(R"(文件类型="0" 项目编号="P-1" 项目名称="中学")", units), "zbf");
  Load(run, folder, "b.gxtb", ExchangeFile(R"(项目名称="中学")", Unit("A", "")), "tbf");
  // Both files share this table, and the last column tells them apart. The bid has no 项目编号 and
  // therefore no such row, not an empty one.
  EXPECT_EQ(Dump(run, "Tmp_XmInfo"),
            "0|项目编号=P-1|zbf\n"
            "0|项目名称=中学|zbf\n"
            "0|工程名称=单项|zbf\n"
            "0|工程名称=A|zbf\n"
            "0|A[取费标准ID]：1=建筑|zbf\n"
            "0|A[取费标准ID]：2=安装|zbf\n"
            "0|工程名称=B|zbf\n"
            "0|B[取费标准ID]：1=市政|zbf\n"
            "0|工程名称=C|zbf\n"
            "0|项目名称=中学|tbf\n"
            "0|工程名称=单项|tbf\n"
            "0|工程名称=A|tbf\n"
            "0|A[取费标准ID]：1=建筑|tbf\n"
            "0|A[取费标准ID]：2=安装|tbf\n");
  // Fee standard 1 is looked up within its own unit, 建筑 in A and 市政 in B, and the count restarts
  // at 1.
  EXPECT_EQ(Dump(run, "zbf"),
            "A：取费标准名称=建筑|1|1|劳保||3|~|费率检查|费用汇总\n"
            "B：取费标准名称=市政|1|1|劳保||3|~|费率检查|费用汇总\n");
}

TEST_F(FivePointLoaders, AFileThatCannotBeLoadedFailsNamingItAndKeepsNothing) {
  struct Case {
    std::string name;
    std::string text;
    std::string reason = {};  // a part of the message
  };
  const Case cases[] = {
      {"broken.gxzb", "<建设项目 项目编号=\"1\"><单项工程>"},
      {"other.gxzb", "<?xml version=\"1.0\"?><工程 项目编号=\"1\"/>"},
      // The second unit is cut off inside: the first one's rows must not stay.
      {"unit.gxzb",
       "<建设项目 项目编号=\"1\"><单项工程 工程名称=\"S\"><单位工程 工程名称=\"A\"/>"
       "<单位工程 工程名称=\"B\"><分部分项></单位工程></单项工程></建设项目>",
       "元素的结束标记与开始标记不一致"},
  };
  // The failing loads share one run and its tables, so project facts left by one of them would
  // show in the dump at the end.
  for (const Case& c : cases) {
    const std::string file = folder / c.name;
    fixtures::WriteFile(file, c.text);
    std::string error;
    EXPECT_FALSE(run.ImportTenderFile(file, "zbf", &error)) << c.name;
    EXPECT_NE(error.find(c.name), std::string::npos) << error;
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(run.ImportTenderFile(folder / "missing.gxzb", "zbf", &error));
  EXPECT_NE(error.find("missing.gxzb"), std::string::npos) << error;
  // unit.gxzb breaks off in unit B, after S and unit A, so this also shows that facts read before
  // the error are not kept.
  EXPECT_EQ(Dump(run, "Tmp_XmInfo"), "");
}

}  // namespace
