// The item arithmetic of one unit, on small sections written here.
#include "checks/recheck/item_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "checks/recheck/recheck_xml.h"

namespace {

using checks::recheck::RecheckUnit;
using checks::recheck::UnitFeeValues;

using recheck_test::Item;
using recheck_test::Parse;

std::string Group(const std::string& children, const std::string& pre_tax = "false") {
  return "<分部 编号=\"01\" 是否税前项目=\"" + pre_tax + "\">" + children + "</分部>";
}

const std::string kPricePrefix =
    "分部分项工程量清单综合单价!=人工单价+材料单价+机械单价+主材单价+设备单价+管理费+利润：";
const std::string kTotalPrefix = "清单项目合价!＝清单项目综合单价×清单项目工程量：";

class ItemChecks : public ::testing::Test {
 protected:
  checks::recheck::BoqItemsResult Boq(const std::string& children) {
    const platform::xml::Document document = Parse("<分部分项>" + children + "</分部分项>");
    return checks::recheck::PrecheckBoqItems(document.Root(), unit);
  }
  UnitFeeValues fees;
  // The tests write to `fees` after `unit` is built and the checks see it, so `unit` refers to
  // `fees` instead of holding a copy. `fees` therefore has to be declared first.
  RecheckUnit unit{"U1", fees};
};

TEST_F(ItemChecks, BillItemsAreTestedForTheirPartsAndTheirRoundedTotal) {
  struct Case {
    std::string item;
    std::string expected;
  };
  // A gap of 0.000009 between price and parts passes, 0.0001 does not. Totals are rounded half up
  // to two decimals: 10.125 × 1 gives 10.13, so a stated 10.12 is reported with the computed value
  // after it.
  const Case cases[] = {
      {Item("A", "10", "2", "20", "10.000009"), ""},
      {Item("A", "10", "2", "20", "10.0001"), kPricePrefix + "A  10  10.0001\r\n"},
      {Item("B", "10.125", "1", "10.13"), ""},
      {Item("B", "10.125", "1", "10.12"), kTotalPrefix + "B  10.12  10.13\r\n"},
      // A malformed price reads 0: its line, then the lines that follow from it.
      {Item("C", "12,5", "2", "25", "12.5"), "数字格式错误：[U1] 清单项目.综合单价=\"12,5\"\r\n" +
                                                 kPricePrefix + "C  0  12.5\r\n" + kTotalPrefix +
                                                 "C  25  0\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(Boq(c.item).report, c.expected) << c.item;
}

TEST_F(ItemChecks, BillItemSumsFollowThePreTaxFlagOfTheFirstLevelGroupToTheThirdDepthOnly) {
  const auto result = Boq(Item("top", "1", "1", "1") + Group(Item("plain", "2", "1", "2")) +
                          Group(Item("pre", "4", "1", "4") + Group(Item("pre-deep", "8", "1", "8") +
                                                                   Group(Item("too-deep", "16", "1", "999"))),
                                "true"));
  EXPECT_EQ(result.report, "");  // the item nested too deep is not checked
  // The top item's 1 and the plain group's 2 make 3. In the other sum 4 and 8 make 12, because
  // pre-deep follows its first-level group although its own group says false. The 16 is in
  // neither.
  EXPECT_EQ(result.outside_pre_tax, 3);
  EXPECT_EQ(result.pre_tax, 12);

  // At the third depth the product goes through its number text before it is rounded.
  const std::string item = Item("X", "1234567.004999996", "1", "1234567.01");
  // As text the product becomes 1234567.005 and rounds up to 1234567.01. One level higher it is
  // rounded directly to 1234567, and the same stated total is reported.
  EXPECT_EQ(Boq(Group(Group(item))).report, "");
  EXPECT_EQ(Boq(Group(item)).report, kTotalPrefix + "X  1234567.01  1234567\r\n");
}

TEST_F(ItemChecks, MeasuresCheckTheirItemsRowsAndTotalPerFeeStandardButTheWholeUnit) {
  fees.Write(checks::recheck::kFeeStandardNames, "1", "建筑");
  fees.Write(checks::recheck::kTotalPriceMeasureTotals, "1", "3.00");
  fees.Write(checks::recheck::kTotalPriceMeasureTotals, "2", "7");
  std::string rows;
  // Thirty amounts of 0.1 have to equal the stated 3.00, although 0.1 has no exact binary form.
  // The rows of categories 1 and 4, with 25 and 26, stay out of this sum.
  for (int i = 0; i < 30; ++i)
    rows += R"(<措施费用 费用类别="0" 计算基数="10" 费率="1" 合价="0.1" 名称="r"/>)";
  const std::string xml =
      R"(<措施项目><措施项目分部 取费标准ID="0"><技术措施部分>)" + Item("skip", "1", "1", "9") +
      R"(</技术措施部分><其他措施部分><措施费用 费用类别="0" 计算基数="1" 费率="1" 合价="9" 名称="skip"/></其他措施部分></措施项目分部>)"
      R"(<措施项目分部 取费标准ID="1"><技术措施部分><技术措施费用 序号="1">)" +
      Item("M1", "2.5", "2", "5") + Item("M2", "1", "1", "2") +
      R"(</技术措施费用></技术措施部分><其他措施部分>)" + rows +
      R"(<措施费用 费用类别="1" 计算基数="1000" 费率="2.5" 合价="25" 名称="安全"/>)"
      R"(<措施费用 费用类别="4" 计算基数="1000" 费率="2.5" 合价="26" 名称="文明"/>)"
      R"(</其他措施部分></措施项目分部>)"
      R"(<措施项目分部 取费标准ID="2"><技术措施部分/><其他措施部分>)"
      R"(<措施费用 费用类别="" 计算基数="0" 费率="0" 合价="0" 名称="空"/></其他措施部分></措施项目分部></措施项目>)";
  const platform::xml::Document document = Parse(xml);
  const checks::recheck::MeasuresResult result = checks::recheck::PrecheckMeasures(document.Root(), unit);
  // The stated totals are added, 5 + 2 = 7, not the computed 5 + 1. The wrong rows under fee
  // standard 0 leave no line. For standard 1, 1000 × 2.5% = 25 agrees with 安全 but not with 文明,
  // which states 26. Standard 2 has a total of 7 but no name, and its row adds 0.
  EXPECT_EQ(result.unit_price_total, 7);
  EXPECT_EQ(result.report, kTotalPrefix +
                               "M2  2  1\r\n"
                               "取费标准=建筑  文明 : 基数(1000)*费率(2.5%)!=金额(26)\r\n"
                               "数字格式错误：[U1] 措施费用.费用类别=\"\"\r\n"
                               "取费标准=:总价措施项目清单计价合计(7)!=措施项明细合计(0)\r\n");
}

TEST_F(ItemChecks, OtherItemsOfTheWholeUnitAddUpToTheFeeSummary) {
  fees.Write(checks::recheck::kWholeUnitFees, checks::recheck::kOtherItemsTotal, "3");
  std::string rows;
  for (int i = 0; i < 30; ++i) rows += R"(<其他项目明细 序号="1" 费用类别="0" 合价="0.1"/>)";
  const std::string left_out =
      R"(<其他项目明细 序号="2" 费用类别="4" 合价="50"/>)"
      R"(<其他项目明细 序号="1.2" 费用类别="0" 合价="60"/>)"
      R"(<其他项目明细 序号=" " 费用类别="0" 合价="70"><其他项目明细 序号="9" 费用类别="0" 合价="80"/></其他项目明细>)";
  // Here only the group of fee standard 0 counts, the reverse of the measures and the day work;
  // the 5 under standard 1 is there to be ignored.
  const auto check = [&](const std::string& whole_unit_rows) {
    const platform::xml::Document document = Parse(
        R"(<其他项目><其他项目分部 取费标准ID="1"><其他项目明细 序号="1" 费用类别="0" 合价="5"/></其他项目分部>)"
        R"(<其他项目分部 取费标准ID="0">)" +
        whole_unit_rows + "</其他项目分部></其他项目>");
    return checks::recheck::PrecheckOtherItems(document.Root(), unit);
  };
  // Category 4, the sub-number 1.2 and the blank number with its nested row are left out, so
  // thirty times 0.1 meets the total 3.
  EXPECT_EQ(check(rows + left_out), "");
  // The empty category is noted and then read as 0, so its amount counts: 3 + 0.5 = 3.5.
  EXPECT_EQ(check(rows + R"(<其他项目明细 序号="3" 费用类别="" 合价="0.5"/>)"),
            "数字格式错误：[U1] 其他项目明细.费用类别=\"\"\r\n"
            "费用汇总明细为0:其他项目合计(3)!=其他项目明细合计(3.5)\r\n");
}

TEST_F(ItemChecks, DayWorkRowsAreTestedOutsideTheWholeUnitGroup) {
  fees.Write(checks::recheck::kFeeStandardNames, "2", "安装");
  const platform::xml::Document document = Parse(
      R"(<计日工><计日工分部 取费标准ID="0"><计日工明细 工程量="1" 单价="1" 合价="9" 名称="x"/></计日工分部>)"
      R"(<计日工分部 取费标准ID="2"><计日工明细 工程量="3" 单价="3.335" 合价="10.01" 名称="普工"/>)"
      R"(<计日工明细 工程量="3" 单价="3.335" 合价="10" 名称="技工"/></计日工分部>)"
      R"(<计日工分部 取费标准ID="3"><计日工明细 工程量="1" 单价="2" 合价="3" 名称="机械"/></计日工分部></计日工>)");
  // 3 × 3.335 = 10.005 rounds up to 10.01, so 普工 passes and 技工 with 10 does not. Fee standard 3
  // has no name in `fees`, hence the blank after 取费标准=.
  EXPECT_EQ(checks::recheck::PrecheckDayWork(document.Root(), unit),
            "取费标准=安装  技工 : 计日工项目单价(3.335)*数量(3)!=合价(10)\r\n"
            "取费标准=  机械 : 计日工项目单价(2)*数量(1)!=合价(3)\r\n");
}

}  // namespace
