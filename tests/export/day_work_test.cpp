// The day-work section: the merged summary group, the fee-standard groups, fee kinds and modes.
#include "export/day_work.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/unit_fixture.h"
#include "fixtures/scripted_ui.h"

namespace {

// Rows fills the table that the constructor creates empty, and Section writes it for one mode. The
// fee standards are left to each test, since they decide which groups follow the summary.
class DayWorkTest : public ::testing::Test {
 protected:
  DayWorkTest() {
    fixture.FeeSummary();
    fixture.Work(
        "CREATE TABLE 其他_计日工(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, 数量 REAL, 费率 REAL,"
        " 综合单价 REAL, 综合合价 REAL, Mark TEXT, 取费信息 TEXT)");
  }
  // Takes bare value lists of ten columns in the order of the table above. A row with the mark 项
  // is a heading, one with 合计 a total, and one with an empty or NULL mark an item.
  void Rows(std::string_view values) { fixture.Work("INSERT INTO 其他_计日工 VALUES " + std::string(values)); }
  std::string Section(BidFormMode mode) {
    return fixture.Write(fixture.Job(mode), "计日工", xml_export::WriteDayWorkSection);
  }

  export_test::UnitFixture fixture;
};

TEST_F(DayWorkTest, ABidOfATenderUnitMergesTheSummaryAndListsEachFeeStandard) {
  fixture.FeeList("2", "建筑工程|建筑");
  fixture.FeeList("5", "装饰工程|装饰");
  fixture.DefaultFeeTable("建筑");
  // Rows 1 to 3 show that an empty fee information falls to the default 建筑, next to a row that
  // names it. J1 and J4 share name, unit, rate and price, so the summary can merge them. J5 has
  // price 0, and the last item has no code or name.
  Rows("(1, '', '人工', '', NULL, NULL, NULL, NULL, '项', ''),"
       " (2, 'J1', '普工', '工日', 2, 12.5, 100, 225, NULL, ''),"
       " (3, 'J2', '砂', 'm3', 1, 0, 10.005, 10.01, '', '建筑'),"
       " (4, '', '机械台班', '', NULL, NULL, NULL, NULL, '项', '建筑'),"
       " (5, 'J3', '吊车', '台班', 1.5, 0, 800, 1200, NULL, '建筑'),"
       " (6, 'J4', '普工', '工日', 3, 12.5, 100, 337.5, NULL, '装饰'),"
       " (7, '', '材料', '', NULL, NULL, NULL, NULL, '项', '装饰'),"
       " (8, 'J5', '灰浆', 'm3', 4, 0, 0, 0, NULL, '装饰'),"
       " (9, '', '材料及机械', '', NULL, NULL, NULL, NULL, '项', '装饰'),"
       " (9.5, '', '其他', '', NULL, NULL, NULL, NULL, '项', '装饰'),"
       " (10, '', '', '', 1, 0, 5, 5, NULL, '装饰'),"
       " (11, 'J6', '合计', '', NULL, NULL, NULL, 1777, '合计', '')");
  // In the summary 普工 has quantity 2 + 3 = 5 and amount 225 + 337.5 = 562.5, at 100 x (1 + 12.5%)
  // = 112.50. Its rows are numbered afresh, have fee kind 1 and leave out the unpriced J5. The
  // groups keep J5 and the stored codes. J4 comes before any heading of its own group and so keeps
  // kind 3 from 机械台班 in the group before; 材料 then sets 2 for J5.
  EXPECT_EQ(Section(BidFormMode::Bid),
            "计日工\n"
            "  计日工分部 取费标准ID=\"0\"\n"
            "    计日工明细 编码=\"1\" 名称=\"\" 单位=\"\" 单价=\"5.00\" 工程量=\"1\" 合价=\"5\" 费用类型=\"1\" 备注=\"\"\n"
            "    计日工明细 编码=\"2\" 名称=\"吊车\" 单位=\"台班\" 单价=\"800.00\" 工程量=\"1.5\" 合价=\"1200\" 费用类型=\"1\" 备注=\"\"\n"
            "    计日工明细 编码=\"3\" 名称=\"普工\" 单位=\"工日\" 单价=\"112.50\" 工程量=\"5\" 合价=\"562.5\" 费用类型=\"1\" 备注=\"\"\n"
            "    计日工明细 编码=\"4\" 名称=\"砂\" 单位=\"m3\" 单价=\"10.01\" 工程量=\"1\" 合价=\"10.01\" 费用类型=\"1\" 备注=\"\"\n"
            "  计日工分部 取费标准ID=\"2\"\n"
            "    计日工明细 编码=\"J1\" 名称=\"普工\" 单位=\"工日\" 单价=\"112.50\" 工程量=\"2\" 合价=\"225\" 费用类型=\"1\" 备注=\"\"\n"
            "    计日工明细 编码=\"J2\" 名称=\"砂\" 单位=\"m3\" 单价=\"10.01\" 工程量=\"1\" 合价=\"10.01\" 费用类型=\"1\" 备注=\"\"\n"
            "    计日工明细 编码=\"J3\" 名称=\"吊车\" 单位=\"台班\" 单价=\"800.00\" 工程量=\"1.5\" 合价=\"1200\" 费用类型=\"3\" 备注=\"\"\n"
            "  计日工分部 取费标准ID=\"5\"\n"
            "    计日工明细 编码=\"J4\" 名称=\"普工\" 单位=\"工日\" 单价=\"112.50\" 工程量=\"3\" 合价=\"337.5\" 费用类型=\"3\" 备注=\"\"\n"
            "    计日工明细 编码=\"J5\" 名称=\"灰浆\" 单位=\"m3\" 单价=\"0.00\" 工程量=\"4\" 合价=\"0\" 费用类型=\"2\" 备注=\"\"\n"
            "    计日工明细 编码=\"\" 名称=\"\" 单位=\"\" 单价=\"5.00\" 工程量=\"1\" 合价=\"5\" 费用类型=\"3\" 备注=\"\"\n");
}

TEST_F(DayWorkTest, ATenderZeroesPricesAndAmountsAndSkipsUnpricedAndBlankItems) {
  fixture.FeeTable("建筑", "专业_建筑", 100);
  fixture.DefaultFeeTable("建筑");
  Rows("(1, 'J1', '普工', '工日', 2, 0, 25, 50, NULL, ''),"
       " (2, 'J2', '砂', 'm3', 3, 0, 0, 0, NULL, ''),"
       " (3, '', '', '', 1, 0, 5, 5, NULL, '')");
  // The stored price decides what is skipped, not the zero that is written: J1 at 25 stays and J2
  // at 0 goes. The item without code and name still appears in the summary, but not in the group
  // of the fee standard, where J1 is numbered 1 instead of keeping its code.
  EXPECT_EQ(Section(BidFormMode::Tender),
            "计日工\n"
            "  计日工分部 取费标准ID=\"0\"\n"
            "    计日工明细 编码=\"1\" 名称=\"\" 单位=\"\" 单价=\"0\" 工程量=\"1\" 合价=\"0\" 费用类型=\"1\" 备注=\"\"\n"
            "    计日工明细 编码=\"2\" 名称=\"普工\" 单位=\"工日\" 单价=\"0\" 工程量=\"2\" 合价=\"0\" 费用类型=\"1\" 备注=\"\"\n"
            "  计日工分部 取费标准ID=\"1\"\n"
            "    计日工明细 编码=\"1\" 名称=\"普工\" 单位=\"工日\" 单价=\"0\" 工程量=\"2\" 合价=\"0\" 费用类型=\"1\" 备注=\"\"\n");
}

// The table exists but has no rows and no fee standard is set, so the summary group stands alone
// and empty.
TEST_F(DayWorkTest, AnEmptyListGivesOneGroup) {
  EXPECT_EQ(Section(BidFormMode::ControlPrice), "计日工\n  计日工分部 取费标准ID=\"0\"\n");
}

// A fee standard whose ID is 0 gets the merged summary rows once more, numbered from 1 with fee kind 1;
// its own headings are not walked, so they leave the fee kind of the next group as it was.
TEST_F(DayWorkTest, AFeeStandardWithIdZeroRepeatsTheSummaryRows) {
  fixture.FeeList("0", "建筑装饰装修工程|建筑");
  fixture.FeeList("2", "土石方及桩基础工程|土石方");
  fixture.DefaultFeeTable("建筑");
  Rows("(1, '', '机械', '', NULL, NULL, NULL, NULL, '项', ''),"
       " (2, 'J1', '吊车', '台班', 1, 0, 800, 800, NULL, ''),"
       " (3, 'J2', '普工', '工日', 2, 0, 100, 200, NULL, '土石方')");
  // Shared by both groups with ID 0 below, which must match to the letter, numbering included.
  const std::string summary =
      "    计日工明细 编码=\"1\" 名称=\"吊车\" 单位=\"台班\" 单价=\"800.00\" 工程量=\"1\" 合价=\"800\" 费用类型=\"1\" 备注=\"\"\n"
      "    计日工明细 编码=\"2\" 名称=\"普工\" 单位=\"工日\" 单价=\"100.00\" 工程量=\"2\" 合价=\"200\" 费用类型=\"1\" 备注=\"\"\n";
  EXPECT_EQ(Section(BidFormMode::Bid),
            "计日工\n"
            "  计日工分部 取费标准ID=\"0\"\n" + summary +
            "  计日工分部 取费标准ID=\"0\"\n" + summary +
            "  计日工分部 取费标准ID=\"2\"\n"
            "    计日工明细 编码=\"J2\" 名称=\"普工\" 单位=\"工日\" 单价=\"100.00\" 工程量=\"2\" 合价=\"200\" 费用类型=\"1\" 备注=\"\"\n");
}

TEST_F(DayWorkTest, AUnitWithoutTheTableShowsTheDatabaseMessageAndWritesNoGroup) {
  // A missing table differs from an empty one: here not even the summary group is written, only
  // the root.
  fixture.Work("DROP TABLE 其他_计日工");
  // Must be alive before Section runs, since it is not passed in and still has to receive the
  // message.
  fixtures::ScriptedUi ui;
  EXPECT_EQ(Section(BidFormMode::Bid), "计日工\n");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"打开库出错"});
}

}  // namespace
