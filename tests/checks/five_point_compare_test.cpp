/*
 * Checks the report text of the five-point comparison, character for character, on small tender
 * and bid files. Tender() and Bid() differ in file type alone, so tests plant differences with
 * Edited, and FivePointCompare::Run writes both files, runs the whole comparison and returns its
 * report. Two tests take a shorter path: they create the scratch tables, load the tender as zbf
 * and the bid as tbf, then call one comparison method.
 */
#include <gtest/gtest.h>

#include <string>

#include "checks/check_report.h"
#include "checks/five_point.h"
#include "checks/check_window.h"
#include "common/text_helpers.h"
#include "five_point_fixture.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"

namespace {

using checks_test::ExchangeFile;
using checks_test::Load;
using checks_test::Unit;

// One unit whose every compared section holds a row or two; tender and bid start identical.
const std::string kSections = R"(
<费用汇总><费用汇总分部 取费标准ID="1">
  <费用汇总明细 序号="1" 费用类别="9" 费用名称="劳保" 费率="3"/>
</费用汇总分部></费用汇总>
<分部分项>
  <清单项目 编码="A1" 名称="挖土方" 单位="m3" 工程量="10"/>
  <清单项目 编码="A2" 名称="填方" 单位="m3" 工程量="5"/>
  <清单项目 编码="A3" 名称="Pump" 单位="台" 工程量="1"/>
</分部分项>
<措施项目><措施项目分部 取费标准ID="1">
  <技术措施部分><清单项目 编码="M1" 名称="脚手架" 单位="m2" 工程量="20"/></技术措施部分>
  <其他措施部分>
    <措施费用 序号="1" 名称="安全文明" 单位="项" 费用类别="5" 费率="7.36"/>
    <措施费用 序号="2" 名称="夜间施工" 单位="项" 费用类别="2" 费率="0.5"/>
    <措施费用 序号="3" 名称="优良工程" 单位="项" 费用类别="7" 费率="1"/>
  </其他措施部分>
</措施项目分部></措施项目>
<其他项目><其他项目分部 取费标准ID="1">
  <其他项目明细 序号="1" 名称="暂列金额" 费用类别="1" 合价="1000"><其他项目明细 序号="1.1" 名称="变更" 合价="1000"/></其他项目明细>
</其他项目分部></其他项目>
<计日工><计日工分部 取费标准ID="1">
  <计日工明细 编码="RG1" 名称="普工" 单位="工日" 费用类型="1" 工程量="10"/>
</计日工分部></计日工>
)";

std::string Tender() { return ExchangeFile(R"(文件类型="0" 项目编号="P-1" 项目名称="中学")", Unit("U", kSections)); }
std::string Bid() { return ExchangeFile(R"(文件类型="1" 项目编号="P-1" 项目名称="中学")", Unit("U", kSections)); }

// The text with its one occurrence of `from` replaced (a mutation of one attribute or element).
std::string Edited(std::string text, const std::string& from, const std::string& to) {
  // A pattern that no longer occurs fails the test here. Otherwise the file would stay unedited,
  // and a case that expects an empty report would pass without testing its difference.
  EXPECT_NE(text.find(from), std::string::npos) << from;
  ReplaceAll(text, from, to);
  return text;
}

class FivePointCompare : public ::testing::Test {
 protected:
  // The report of a whole run, which must run to its end.
  std::string Run(const std::string& tender, const std::string& bid) {
    fixtures::WriteFile(folder / "t.gxzb", tender);
    fixtures::WriteFile(folder / "b.gxtb", bid);
    // A new run per call keeps rows loaded for one pair of files out of the next comparison.
    checks::FivePointRun run;
    const checks::FivePointOutcome outcome = run.Run({folder / "t.gxzb", folder / "b.gxtb"});
    EXPECT_TRUE(outcome.ran) << outcome.error;
    // A whole run leaves this flag at 1, so the material comparison with the flag at zero is
    // tested by calling CompareMaterials directly.
    EXPECT_EQ(run.SkipEvaluationMaterials, 1);
    return outcome.report;
  }
  fixtures::ScratchFolder folder;
  fixtures::ScriptedUi ui;
};

TEST_F(FivePointCompare, AgreeingFilesGiveAnEmptyReport) { EXPECT_EQ(Run(Tender(), Bid()), ""); }

struct Mutation {
  const char* what;
  bool in_tender;  // else the bid is edited
  std::string from;
  std::string to;
  std::string report;
};

TEST_F(FivePointCompare, ReportsOfSingleMutations) {
  // The whole element is the pattern because a quantity of 10 also stands in the day-work row RG1,
  // which a shorter pattern would change as well.
  const std::string item_a1 = R"(<清单项目 编码="A1" 名称="挖土方" 单位="m3" 工程量="10"/>)";
  // Fee and total-price rows are labelled with the unit and its fee standard, here standard 1;
  // bill rows carry the unit alone, as 【U】.
  const std::string fee_head = "【U：取费标准名称=建筑】";
  // A category 5 rate is loaded as two rows, one marked 项 and one 费率检查. With category 5 on both
  // sides, 8 against 7.36 therefore appears twice under 总价措施 and once under 费率检查; with category 2
  // in the tender it appears once. A day-work row with an empty code and no match gives two lines,
  // one for the code and one for the extra row.
  const Mutation mutations[] = {
      {"name, trailing blank", false, "名称=\"优良工程\"", "名称=\"优良工程 \"",
       fee_head + " 总价措施 第 6 项：3...名称不符：招标文件名称=优良工程 ● 软件名称=优良工程 \r\n"},
      {"name, letter case", false, "名称=\"Pump\"", "名称=\"pump\"",
       "【U】 分部分项 第 3 项：A3...名称不符：招标文件名称=Pump ● 软件名称=pump\r\n"},
      {"unit", false, "单位=\"台\"", "单位=\"套\"",
       "【U】 分部分项 第 3 项：A3...单位不符：招标文件单位=台 ● 软件单位=套\r\n"},
      {"quantity within 0.0001", true, item_a1, Edited(item_a1, "工程量=\"10\"", "工程量=\"10.0001\""), ""},
      {"quantity beyond 0.0001", true, item_a1, Edited(item_a1, "工程量=\"10\"", "工程量=\"10.0002\""),
       "【U】 分部分项 第 1 项：A1...工程量不符：招标文件工程量=10.0002 ● 软件工程量=10\r\n"},
      {"rate of a total-price item", false, "费率=\"1\"", "费率=\"1.5\"",
       fee_head + " 总价措施 第 6 项：3...费率不符：招标文件费率=1 ● 软件费率=1.5\r\n"},
      {"fee rate within 1e-7", false, "费率=\"3\"", "费率=\"3.00000005\"", ""},
      {"fee rate beyond 1e-7", false, "费率=\"3\"", "费率=\"3.000001\"",
       "[费率检查]\r\n" + fee_head + "费用汇总：劳保...投标文件费率=(3.000001%)!=招标文件费率(3%)\r\n"},
      {"missing and extra item", false, "编码=\"A2\"", "编码=\"A9\"",
       "【U】 分部分项：A2 填方...缺项\r\n【U】 分部分项：A9 填方...多项\r\n"},
      {"a code twice in the bid", false, item_a1,
       item_a1 + R"(<清单项目 编码="A1" 名称="别的" 单位="t" 工程量="2"/>)", ""},
      {"two identical tender rows", true, item_a1,
       R"(<清单项目 编码="A1" 名称="挖土方" 单位="m3" 工程量="11"/><清单项目 编码="A1" 名称="挖土方" 单位="m3" 工程量="11"/>)",
       "【U】 分部分项 第 1 项：A1...工程量不符：招标文件工程量=11 ● 软件工程量=10\r\n"
       "【U】 分部分项 第 1 项：A1...工程量不符：招标文件工程量=11 ● 软件工程量=10\r\n"},
      {"a rate row with unit 项 missing from the bid", false,
       R"(<措施费用 序号="2" 名称="夜间施工" 单位="项" 费用类别="2" 费率="0.5"/>)", "",
       fee_head + " 总价措施：2 夜间施工...缺项\r\n"},
      {"a rate row with unit 项 only in the bid", true,
       R"(<措施费用 序号="2" 名称="夜间施工" 单位="项" 费用类别="2" 费率="0.5"/>)", "", ""},
      {"category 5 in the bid behind category 2 in the tender", true, R"(费用类别="5" 费率="7.36")",
       R"(费用类别="2" 费率="8")",
       fee_head + " 总价措施 第 2 项：1...费率不符：招标文件费率=8 ● 软件费率=7.36\r\n"},
      {"category 5 on both sides", true, R"(费率="7.36")", R"(费率="8")",
       fee_head + " 总价措施 第 2 项：1...费率不符：招标文件费率=8 ● 软件费率=7.36\r\n" + fee_head +
           " 总价措施 第 2 项：1...费率不符：招标文件费率=8 ● 软件费率=7.36\r\n\r\n\r\n [费率检查]\r\n" +
           fee_head + "总价措施：安全文明...投标文件费率=(7.36%)!=招标文件费率(8%)\r\n"},
      {"day work with an empty code and no match", false, R"(<计日工明细 编码="RG1")",
       R"(<计日工明细 编码="" 名称="临时工" 单位="工日" 费用类型="1" 工程量="1"/><计日工明细 编码="RG1")",
       "[计日工]\r\n【U】 取费标准名称=建筑：人工： 临时工...编码为空\r\n【U】 取费标准名称=建筑：人工： "
       "临时工...多项\r\n"},
      {"day-work quantity", false, R"(费用类型="1" 工程量="10")", R"(费用类型="1" 工程量="10.0002")",
       "[计日工]\r\n【U】 取费标准名称=建筑：人工  RG1 普工...数量不符\r\n"},
  };
  for (const Mutation& m : mutations) {
    const std::string tender = m.in_tender ? Edited(Tender(), m.from, m.to) : Tender();
    const std::string bid = m.in_tender ? Bid() : Edited(Bid(), m.from, m.to);
    EXPECT_EQ(Run(tender, bid), m.report) << m.what;
  }
}

TEST_F(FivePointCompare, SectionsAfterTheFirstFollowTwoEmptyLinesAndTheirHeading) {
  // The second pattern includes the name 变更 because the sum 1000 also stands on the enclosing 暂列金额
  // row, which has to stay as it is.
  const std::string bid = Edited(Edited(Bid(), R"(编码="A2")", R"(编码="A9")"), R"(名称="变更" 合价="1000")",
                                 R"(名称="变更" 合价="999")");
  EXPECT_EQ(Run(Tender(), bid),
            "【U】 分部分项：A2 填方...缺项\r\n【U】 分部分项：A9 填方...多项\r\n"
            "\r\n\r\n [其他项目]\r\n【U】 取费标准名称=建筑：暂列金额  1.1 变更...金额不符\r\n");
  // With the bill in agreement, 其他项目 is the first section that has findings, so its heading opens
  // the report without empty lines or a leading blank.
  const std::string missing_other = Edited(Bid(), R"(<其他项目明细 序号="1.1" 名称="变更" 合价="1000"/>)", "");
  EXPECT_EQ(Run(Tender(), missing_other), "[其他项目]\r\n【U】 取费标准名称=建筑：暂列金额  1.1 变更...缺项\r\n");
}

TEST_F(FivePointCompare, ProjectFactsComeFirstJoinedByLfCrLfCr) {
  // The comparison goes from tender to bid: P-1 is reported as missing, while the bid's own P-2 is
  // not mentioned. The separator follows the facts even when no other section has findings.
  EXPECT_EQ(Run(Tender(), Edited(Bid(), "项目编号=\"P-1\"", "项目编号=\"P-2\"")),
            "投标文件不存在该项：项目编号=P-1\r\n\n\r\n\r");
  // A tender given as the bid carries the tender's file type: none of its facts count.
  EXPECT_EQ(Run(Tender(), Tender()),
            "投标文件不存在该项：项目编号=P-1\r\n投标文件不存在该项：项目名称=中学\r\n投标文件不存在该项：工程名称=单项\r\n"
            "投标文件不存在该项：工程名称=U\r\n投标文件不存在该项：U[取费标准ID]：1=建筑\r\n"
            "投标文件不存在该项：U[取费标准ID]：2=安装\r\n\n\r\n\r");
}

// Fee-standard facts contain the unit's name, so renaming U to V costs three lines: the unit
// itself and its standards 1 and 2.
TEST_F(FivePointCompare, ARenamedUnitMissesItsFactAndItsFeeStandardFacts) {
  checks::FivePointRun run;
  ASSERT_TRUE(run.CreateScratchTables());
  Load(run, folder, "t.gxzb", Tender(), "zbf");
  Load(run, folder, "b.gxtb", Edited(Bid(), "工程名称=\"U\"", "工程名称=\"V\""), "tbf");
  EXPECT_EQ(run.CompareProjectInfo(),
            "投标文件不存在该项：工程名称=U\r\n投标文件不存在该项：U[取费标准ID]：1=建筑\r\n"
            "投标文件不存在该项：U[取费标准ID]：2=安装\r\n");
}

// P1 differs in name and unit, and its bid price of 0 adds a line of its own. P2 agrees with its
// first bid row, so the second row under that code gives no finding. An empty 投标单价 is reported as
// price 0, but the zero price of Z1 in 甲方指定暂估价材料 is not.
TEST_F(FivePointCompare, MaterialsWithTheFlagAtZero) {
  const std::string tender_lists = R"(
<甲方指定评标材料><明细 编码="P1" 名称="水泥" 单位="t" 控制单价="480"/><明细 编码="P2" 名称="砂" 单位="m3" 控制单价="95"/>
  <明细 编码="P3" 名称="石" 单位="m3" 控制单价="80"/></甲方指定评标材料>
<甲方指定暂估价材料><明细 编码="Z1" 名称="钢筋" 单位="t" 单价="4280"/></甲方指定暂估价材料>)";
  const std::string bid_lists = R"(
<甲方指定评标材料><明细 编码="P1" 名称="水泥 P.O" 单位="kg" 控制单价="0"/><明细 编码="P2" 名称="砂" 单位="m3" 控制单价="95"/>
  <明细 编码="P2" 名称="别的" 单位="t" 控制单价="1"/></甲方指定评标材料>
<甲方指定暂估价材料><明细 编码="Z1" 名称="钢筋" 单位="t" 单价="0"/></甲方指定暂估价材料>
<承包人提供主要材料和工程设备><明细 序号="7" 名称规格型号="中砂" 单位="m3" 投标单价=""/></承包人提供主要材料和工程设备>)";
  checks::FivePointRun run;
  ASSERT_TRUE(run.CreateScratchTables());
  Load(run, folder, "t.gxzb", ExchangeFile("文件类型=\"0\"", Unit("U", tender_lists)), "zbf");
  Load(run, folder, "b.gxtb", ExchangeFile("文件类型=\"1\"", Unit("U", bid_lists)), "tbf");
  const std::string materials = run.CompareMaterials();
  EXPECT_EQ(materials,
            "【U】 【甲方评标材料 】P1：水泥 ...名称不符\r\n"
            "【U】 【甲方评标材料 】P1：水泥 ...单位不符\r\n"
            "【U】 【甲方评标材料 】P3...缺项\r\n"
            "【U】 【甲方评标材料 】P1水泥 P.O...单价=0...缺项\r\n"
            "【U】 【承包人主要材料 】7中砂...单价=0...缺项\r\n");
  // The material lines come wrapped in a request to check them and a hint on what price 0 means.
  EXPECT_EQ(JoinFivePointReport("", "", materials, true),
            "\n\r\n\r请检查以下材料信息：\n\r\n\r" + materials +
                "\n\r\n\r提示：材料单价=0为工程材料缺项或材料编码与招标不一致，请检查工程。");
  EXPECT_EQ(JoinFivePointReport("", "x", "", false), "x");
}

TEST_F(FivePointCompare, AFileThatCannotBeLoadedEndsTheRunWithItsReason) {
  fixtures::WriteFile(folder / "b.gxtb", Bid());
  const checks::FivePointOutcome outcome =
      checks::RunFivePoint({folder / "missing.gxzb", folder / "b.gxtb"});
  // Agreeing files give an empty report too, so ran is what tells a stopped run from one without
  // differences.
  EXPECT_FALSE(outcome.ran);
  EXPECT_FALSE(outcome.HasFindings());
  EXPECT_EQ(outcome.report, "");
  const auto messages = ui.Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("missing.gxzb"), std::string::npos) << messages[0];
  // The outcome names what stopped the run as the user was shown it.
  EXPECT_EQ(outcome.error, messages[0]);
}

}  // namespace
