// The re-check of whole files written here: the total checks, the order of the report and the unit
// blocks, and the job's re-check of a file it has just exported.
#include "checks/recheck/precheck_bid_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "checks/recheck/recheck_xml.h"

namespace {

using recheck_test::Item;

std::string Rows(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string xml;
  for (const auto& [category, amount] : rows) {
    xml += "<费用汇总明细 费用类别=\"" + category + "\" 金额=\"" + amount + "\"/>";
  }
  return xml;
}

// A unit whose amounts add up: items 100, unit-price measures 50 and total-price measures 10 under
// fee standard 1, other items 20; category 8 counts under "2016一般", category 7 does not.
struct UnitXml {
  std::string name = "U1";
  std::string total = "300";  // empty: no 总造价
  std::string list_rules = "2016一般";
  std::string fee_standards = R"(<取费标准><取费标准明细 取费标准ID="1" 取费标准名称="建筑"/></取费标准>)";
  // 150 + 0 + 20 + 0 + 130 = 300, which the category 21 row states as the total. Category 7 holds
  // 999 so that counting it by mistake would show.
  std::string whole_unit_rows =
      Rows({{"1", "150"}, {"3", "0"}, {"5", "20"}, {"6", "0"}, {"8", "130"}, {"7", "999"}, {"21", "300"}});
  // Under fee standard 1, 150 + 10 = 160 matches its category 21 row. The 150 is also the 100 of
  // the items plus the 50 of the unit-price measures.
  std::string other_parts = R"(<费用汇总分部 取费标准ID="1">)" +
                            Rows({{"1", "150"}, {"3", "10"}, {"21", "160"}}) + "</费用汇总分部>";
  std::string boq_items = Item("A", "100", "1", "100");

  std::string Xml() const {
    return "<单位工程 工程名称=\"" + name + "\"" + (total.empty() ? "" : " 总造价=\"" + total + "\"") +
           " 清单规范=\"" + list_rules + "\">" + fee_standards +
           R"(<费用汇总><费用汇总分部 取费标准ID="0">)" + whole_unit_rows + "</费用汇总分部>" + other_parts +
           "</费用汇总>" + R"(<分部分项><分部 编号="1" 是否税前项目="false">)" + boq_items +
           "</分部></分部分项>" + R"(<措施项目><措施项目分部 取费标准ID="1"><技术措施部分>)" +
           Item("M", "50", "1", "50") +
           R"(</技术措施部分><其他措施部分><措施费用 费用类别="0" 计算基数="1000" 费率="1" 合价="10" 名称="m"/>)"
           R"(</其他措施部分></措施项目分部></措施项目>)"
           R"(<其他项目><其他项目分部 取费标准ID="0"><其他项目明细 序号="1" 费用类别="0" 合价="20"/></其他项目分部></其他项目>)"
           "<计日工/></单位工程>";
  }
};

std::string SingleProject(const std::string& name, const std::string& total, const std::string& units) {
  return "<单项工程 工程名称=\"" + name + "\" 总造价=\"" + total + "\">" + units + "</单项工程>";
}

std::string Recheck(const std::string& project_children) {
  return checks::recheck::PrecheckBidDocument(
      recheck_test::Parse("<建设项目>" + project_children + "</建设项目>"));
}

// The single project keeps 300 when the unit has no total, so that case shows the missing amount
// in the project line as well. The bid total stays 300 throughout.
std::string RecheckUnit(const UnitXml& unit) {
  return Recheck(R"(<投标信息 投标总价="300"/>)" +
                 SingleProject("S1", unit.total.empty() ? "300" : unit.total, unit.Xml()));
}

TEST(PrecheckBidFile, AFileWhoseAmountsAddUpGivesTheEmptyReport) { EXPECT_EQ(RecheckUnit(UnitXml{}), ""); }

TEST(PrecheckBidFile, UnitTotalsAndFeeSummaryParts) {
  struct Case {
    const char* what;
    std::function<void(UnitXml&)> change;
    std::string expected;
  };
  // Each change is made to a fresh UnitXml whose amounts agree, so the expected text comes from
  // that change alone. Under 2016简易 the sum is 150 + 20 + 999 = 1169, which is 869 over the total
  // of 300.
  const Case cases[] = {
      {"a total row 0.004 off passes",
       [](UnitXml& u) {
         // The second category 21 row takes the place of the first, so 300.004 is compared with
         // 300; the difference rounds to 0.00 and passes.
         u.whole_unit_rows += Rows({{"21", "300.004"}});
       },
       ""},
      {"0.005 off is reported as 0.01",
       [](UnitXml& u) {
         // 0.005 rounds up to 0.01 and is caught twice: against the unit's 总造价 and against the sum
         // of the summary rows.
         u.whole_unit_rows += Rows({{"21", "300.005"}});
       },
       "◇[单位工程] U1：总造价=300  ■  费用汇总表投标报价=300.005  ■  二者相差值=0.01\r\n"
       "U1●[取费标准] 总表：  清标条件相差值=0.01\r\n"},
      {"no total row: the sum is the difference, and no ◇ line",
       [](UnitXml& u) {
         // With no total row the sum stands against 0: 150 + 20 + 130.126 = 300.126, shown as
         // 300.13.
         u.whole_unit_rows = Rows({{"1", "150"}, {"5", "20"}, {"8", "130.126"}});
       },
       "U1●[取费标准] 总表：  清标条件相差值=300.13\r\n"},
      {"no 总造价 compares 0", [](UnitXml& u) { u.total = ""; },
       "◇[单位工程] U1：总造价=0  ■  费用汇总表投标报价=300  ■  二者相差值=300\r\n"
       "☆[单项工程] S1：总造价=300  ■  各单位工程总造价之和=0  ■  二者相差值=300\r\n\r\n"},
      {"fixed point: thirty 0.1 make 3, and amounts below the fourth decimal count 0",
       [](UnitXml& u) {
         std::vector<std::pair<std::string, std::string>> rows(30, {"1", "0.1"});
         // Two hundred times 0.00004 is 0.008; added as they are, these rows would move the sum to
         // 3.008 and be reported as 0.01.
         rows.insert(rows.end(), 200, {"20", "0.00004"});
         rows.emplace_back("21", "3");
         u.other_parts += R"(<费用汇总分部 取费标准ID="2">)" + Rows(rows) + "</费用汇总分部>";
       },
       ""},
      {"other list rules count category 7, not 8", [](UnitXml& u) { u.list_rules = "2016简易"; },
       "U1●[取费标准] 总表：  清标条件相差值=869\r\n"},
      {"two failing fee standards",
       [](UnitXml& u) {
         // Category 20 counts in the sum, so 301 against 300 gives 1. Fee standard 2 has neither a
         // total row nor a name, so its 5 is the whole difference and the name stays blank.
         u.whole_unit_rows += Rows({{"20", "1"}});
         u.other_parts += R"(<费用汇总分部 取费标准ID="2">)" + Rows({{"3", "5"}}) + "</费用汇总分部>";
       },
       "U1●[取费标准] 总表：  清标条件相差值=1\r\nU1●[取费标准] ：  清标条件相差值=5\r\n"},
      {"an empty category is noted and the checks go on",
       [](UnitXml& u) {
         // The later row of category 1 replaces the 150 in the comparison with the items, which
         // shows its text x. No ● line appears, so the summary sum still comes to 300: x adds 0,
         // and the 5 without a category is not counted.
         u.whole_unit_rows = Rows({{"", "5"}}) + u.whole_unit_rows + Rows({{"1", "x"}});
       },
       "数字格式错误：[U1] 费用汇总明细.费用类别=\"\"\r\n数字格式错误：[U1] 费用汇总明细.金额=\"x\"\r\n"
       "\r\n\r\n\r\n"
       "[U1]工程：取费表分部分项工程和单价措施项目清单计价合计=x  "
       "分部分项+单价措施项目清单综合合价合计=150\r\n"},
  };
  for (const Case& c : cases) {
    UnitXml unit;
    c.change(unit);
    EXPECT_EQ(RecheckUnit(unit), c.expected) << c.what;
  }
}

TEST(PrecheckBidFile, TheFileTotalIsTheBidTotalOrTheControlPrice) {
  const std::string project = SingleProject("S1", "300", UnitXml{}.Xml());
  EXPECT_EQ(Recheck(R"(<招标控制价信息 招标控制价="300"/>)" + project), "");
  // The control price stands in for the bid total under the same label; 300 − 299.874 = 0.126 is
  // shown as 0.13.
  EXPECT_EQ(Recheck(R"(<招标控制价信息 招标控制价="299.874"/>)" + project),
            "★投标总价=299.874  ■  各单项工程总造价之和=300  ■  二者相差值=0.13\r\n");
  // A stated 0 is compared like another amount and does not switch the check off.
  EXPECT_EQ(Recheck(R"(<投标信息 投标总价="0"/>)" + project),
            "★投标总价=0  ■  各单项工程总造价之和=300  ■  二者相差值=300\r\n");
}

TEST(PrecheckBidFile, TotalLinesComeByProjectThenTheFileThenTheUnitBlocks) {
  UnitXml failing;
  // U1 fails in both parts of its summary: 301 against the sum 300 gives 1, and under fee standard
  // 1 a total of 170 against 150 + 10 gives 10.
  failing.whole_unit_rows += Rows({{"21", "301"}});
  failing.other_parts = R"(<费用汇总分部 取费标准ID="1">)" +
                        Rows({{"1", "150"}, {"3", "10"}, {"21", "170"}}) + "</费用汇总分部>";
  failing.boq_items = Item("A", "100", "1", "100", "100.5");
  UnitXml second;
  second.name = "U2";
  UnitXml third;
  third.name = "U3";
  third.fee_standards = "";  // its measures find no name and no total of fee standard 1
  third.other_parts = "";
  // Totals are added as stated, not as recomputed: S1 has 1000 against 300 + 300 = 600, and the
  // file has 1000 against 1000 + 300 = 1300. U2 has no findings and gets no block.
  const std::string report =
      Recheck(R"(<投标信息 投标总价="1000"/>)" + SingleProject("S1", "1000", failing.Xml() + second.Xml()) +
              SingleProject("S2", "300", third.Xml()));
  EXPECT_EQ(report,
            "◇[单位工程] U1：总造价=300  ■  费用汇总表投标报价=301  ■  二者相差值=1\r\n"
            "U1●[取费标准] 总表：  清标条件相差值=1\r\n"
            "U1●[取费标准] 建筑：  清标条件相差值=10\r\n"
            "☆[单项工程] S1：总造价=1000  ■  各单位工程总造价之和=600  ■  二者相差值=400\r\n\r\n"
            "★投标总价=1000  ■  各单项工程总造价之和=1300  ■  二者相差值=300\r\n"
            "\r\n\r\n\r\n"
            "[U1]工程：分部分项清单\r\n"
            "分部分项工程量清单综合单价!=人工单价+材料单价+机械单价+主材单价+设备单价+管理费+利润：A  100  "
            "100.5\r\n\r\n"
            "\r\n"
            "[U3]工程：单价措施清单和总价措施清单\r\n"
            "取费标准=:总价措施项目清单计价合计()!=措施项明细合计(10)\r\n\r\n");
}

TEST(PrecheckBidFile, OnlyItemFindingsStartTheReportWithThreeEmptyLines) {
  UnitXml unit;
  // Parts of 99 against a price of 100 leave the item's total and all sums intact, so only the
  // item block is reported.
  unit.boq_items = Item("A", "100", "1", "100", "99");
  EXPECT_EQ(RecheckUnit(unit),
            "\r\n\r\n\r\n[U1]工程：分部分项清单\r\n"
            "分部分项工程量清单综合单价!=人工单价+材料单价+机械单价+主材单价+设备单价+管理费+利润：A  100  "
            "99\r\n\r\n");
}

TEST(PrecheckBidFile, AUnitElementWithoutSectionsGivesItsTotalLinesOnly) {
  // Without a fee summary the unit gets no ◇ or ● line, but its total still counts in the project:
  // 300 − 200 = 100.
  EXPECT_EQ(Recheck(R"(<投标信息 投标总价="300"/>)" +
                    SingleProject("S1", "300", R"(<单位工程 工程名称="U1" 总造价="200"/>)")),
            "☆[单项工程] S1：总造价=300  ■  各单位工程总造价之和=200  ■  二者相差值=100\r\n\r\n");
}

}  // namespace
