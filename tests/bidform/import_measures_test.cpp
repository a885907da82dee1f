/*
 * Checks how the 措施项目 section of a unit is split over three tables. Items under 技术措施部分 become rows
 * of 措施表: a section row for the fee standard, then groups, items, description lines and, for a
 * control price, quotas. Lump-sum measures under 其他措施部分 go to the rate table and to the lump-sum
 * table, one row in each. Small builders put the XML together from the inside out, item or lump
 * sum, then group, then block, and MeasureUnit wraps the blocks and runs the import on a unit
 * whose fee standards are already written. The tests compare the tables, the import's report and
 * the messages.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/sample_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// The extra text lands among the attributes, so it has to start with a space. The element closes
// itself with "/>", which one test below cuts off to put children inside. Names are not escaped,
// so &#13;&#10; in a name reaches the parser as a line break.
std::string Item(const std::string& code, const std::string& name, const std::string& more = "") {
  return R"(<清单项目 编码=")" + code + R"(" 名称=")" + name +
         R"(" 单位="m2" 工程量="100" 综合单价="12" 人工单价="4" 材料单价="5" 机械单价="1" 主材单价="0")"
         R"( 设备单价="0" 管理费="1" 利润="1" 综合合价="1200" 暂估材料单价="0")" +
         more + "/>";
}

std::string Group(const std::string& number, const std::string& name, const std::string& items) {
  return R"(<技术措施费用 序号=")" + number + R"(" 名称=")" + name +
         R"(" 单位="项" 费用代号="JSCS" 计算基数="0" 费率="0" 合价="0" 备注="">)" + items + "</技术措施费用>";
}

// The number is used three times, as 序号, at the end of 费用代号 and in 备注, so a row can be traced to
// its source. Passing an empty last argument leaves 计算基础 out.
std::string LumpSum(const std::string& number, const std::string& name, const std::string& rate,
                    const std::string& more = R"( 计算基础="分部分项人工费")") {
  return R"(<措施费用 序号=")" + number + R"(" 名称=")" + name + R"(" 单位="项" 费用代号="QTCS)" + number +
         R"(" 计算基数="1000" 费率=")" + rate + R"(" 合价="10" 费用类别="2" 备注="注)" + number + R"(")" +
         more + "/>";
}

// Both parts are written even when empty. A block that really lacks a part has to be spelled out
// by the test.
std::string Block(const std::string& id, const std::string& unit_price, const std::string& lump_sum) {
  return R"(<措施项目分部 取费标准ID=")" + id + R"("><技术措施部分>)" + unit_price +
         "</技术措施部分><其他措施部分>" + lump_sum + "</其他措施部分></措施项目分部>";
}

// A unit whose GxZb.Gf lists fee standards 1 (建筑工程, section 建筑装饰装修工程部分) and 2 (土石方工程,
// section 土石方工程部分); 3 names a fee standard the mapping file does not know.
struct MeasureUnit {
  explicit MeasureUnit(BidFormMode mode = BidFormMode::ImportTender) : unit(mode) {
    // Written when the unit is set up, because the import looks up the 取费标准ID of each block in
    // this list.
    unit.WriteFeeStandards(
        {{"1", "建筑装饰装修工程|专业_建筑"}, {"2", "土石方及桩基础工程|专业_土石方"}, {"3", "未知|x"}});
  }
  void Import(const std::string& blocks) {
    bidform::ImportMeasureSection(unit.import(), unit.unit_dir(),
                                  unit.Parse("<措施项目>" + blocks + "</措施项目>"));
  }

  // Comes before the unit so that messages of the unit's whole life are caught.
  fixtures::ScriptedUi ui;
  fixtures::UnitImport unit;
};

TEST(ImportMeasureSection, UnitPriceMeasuresPerFeeStandard) {
  MeasureUnit measures;
  measures.Import(
      // The unit as a whole has no unit-price measures: its 技术措施部分 is ignored.
      Block("0", Item("011701001001", "整体项"), "") +
      Block("1",
            Group("1", "脚手架工程",
                  Item("011701001001", "综合脚手架&#13;&#10;1. 建筑结构形式：框架", R"( 主要清单="true")") +
                      Item("011701002001", "外脚手架", R"( 主要清单="false")") +
                      Item("011701003001", "里脚手架", R"( 主要清单="true")")) +
                // Placed directly, an item is never marked main, whatever its 主要清单 says.
                Item("011702001001", "基础模板", R"( 主要清单="true")"),
            "") +
      Block("2", "", "") +  // nothing under 技术措施部分: no section row
      Block("3", Item("011703001001", "垂直运输"), ""));
  // A line break in a name splits it: the first line names the item and the rest becomes a 描述 row
  // with a Sort of its own, here 3 and 4. The block without items leaves no row and no gap, so
  // block 3 follows block 1 directly with Sort 8.
  const Rows expected = {
      {"1", "<null>", "", "建筑装饰装修工程部分", "段", "建筑工程", "<null>"},
      {"2", "<null>", "1", "脚手架工程", "部", "建筑工程", "<null>"},
      {"3", "<null>", "011701001001", "综合脚手架", "项", "<null>", "主要项目"},
      {"4", "<null>", "<null>", "1. 建筑结构形式：框架", "描述", "<null>", "<null>"},
      {"5", "<null>", "011701002001", "外脚手架", "项", "<null>", "<null>"},
      {"6", "<null>", "011701003001", "里脚手架", "项", "<null>", "主要项目"},
      {"7", "<null>", "011702001001", "基础模板", "项", "<null>", "<null>"},
      // Sort runs on into the next block; an unknown fee standard gives empty names.
      {"8", "<null>", "", "", "段", "", "<null>"},
      {"9", "<null>", "011703001001", "垂直运输", "项", "<null>", "<null>"},
  };
  EXPECT_EQ(measures.unit.Rows("措施表", {"Sort", "OO", "编号", "名称", "Mark", "取费信息", "附注信息"}),
            expected);
  // Index 2 is the third row, 综合脚手架. Unit and quantity are each written to two columns, the plain
  // one and the 标准 one.
  EXPECT_EQ(measures.unit.Rows(
                "措施表", {"单位", "标准单位", "工程量", "标准工程量", "汇总_综合单价", "汇总_综合合价"})[2],
            (std::vector<std::string>{"m2", "m2", "100", "100", "12", "1200"}));
  EXPECT_TRUE(measures.unit.import().ImportReport.empty()) << measures.unit.import().ImportReport.Report();
  EXPECT_TRUE(measures.ui.Messages().empty());
}

TEST(ImportMeasureSection, ControlPriceItemsTakeTheFeeTableOfTheirFirstQuota) {
  // The quota names fee standard 2 while its block names 1, so the result shows which of the two
  // the item takes.
  const std::string quotas =
      R"(<工料机分析表><工料机分析明细 工料机编码="" 工料机名称="其他费用" 单位="元" 单价="1" 数量="2"/></工料机分析表>)"
      R"(<定额><定额项目 取费标准ID="2" 定额库编号="0" 标准编码="A1-1" 编码="A1-1" 名称="定额甲" 单位="m3" 工程量="1")"
      R"( 综合单价="1" 人工单价="1" 材料单价="0" 机械单价="0" 主材单价="0" 设备单价="0" 管理费="0" 利润="0")"
      R"( 综合合价="1" 暂估材料单价="0"/></定额>)";
  auto priced = [&quotas](const std::string& name) {
    const std::string item = Item("1", name);
    // Drops the two characters "/>" and closes the element by hand, so that the quotas become its
    // children.
    return item.substr(0, item.size() - 2) + ">" + quotas + "</清单项目>";
  };
  const std::string blocks = Block("1", priced("单行") + priced("多行&#13;&#10;特征"), "");
  struct Case {
    BidFormMode mode;
    Rows rows;  // 名称, Mark, 取费信息, whether 材料 is written
  } cases[] = {
      {BidFormMode::ImportTender,
       {{"建筑装饰装修工程部分", "段", "建筑工程", "0"},
        {"单行", "项", "<null>", "0"},
        {"多行", "项", "<null>", "0"},
        {"特征", "描述", "<null>", "0"}}},
      // The item row is named, also when description rows come between it and its quotas.
      {BidFormMode::ImportControlPrice,
       {{"建筑装饰装修工程部分", "段", "建筑工程", "0"},
        {"单行", "项", "土石方工程", "1"},
        {"定额甲", "定额", "土石方工程", "1"},
        {"多行", "项", "土石方工程", "1"},
        {"特征", "描述", "<null>", "0"},
        {"定额甲", "定额", "土石方工程", "1"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // The mode is fixed when the unit is built, and a fresh unit also keeps the rows of one case
    // out of the next.
    MeasureUnit measures(c.mode);
    measures.Import(blocks);
    Rows rows = measures.unit.Rows("措施表", {"名称", "Mark", "取费信息", "材料"});
    // Only whether 材料 was written matters here, so its content is reduced to 0 or 1 before
    // comparing.
    for (auto& row : rows) row[3] = row[3] == "<null>" ? "0" : "1";
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(ImportMeasureSection, LumpSumMeasuresGoToTheRateTableAndTheLumpSumTable) {
  MeasureUnit measures;
  // Block 0 stands for the whole unit. Its unit-price part is ignored, but its lump sums are
  // imported, under the name 工程总价 instead of a fee section.
  measures.Import(Block("0", "", LumpSum("1", "优良工程增加费", "1.50")) +
                  Block("1", "",
                        LumpSum("2", "安全文明施工费", "7.36") +
                            // Without 计算基础 the row has none; a rate that is no number stays as text
                            // in the rate table and is no value in the lump-sum table.
                            LumpSum("3", "工程定位复测费", "按实", "")) +
                  Block("3", "", LumpSum("4", "其他", "0")));
  // This table keeps the rate as text, so "1.50" and "按实" come through unchanged; the lump-sum
  // table below holds 1.5 and NULL for the same two.
  EXPECT_EQ(measures.unit.Rows("招标费率表", {"Sort", "名称", "费率", "取费信息", "标志"}, ""),
            (Rows{{"<null>", "优良工程增加费", "1.50", "工程总价", "措施"},
                  {"<null>", "安全文明施工费", "7.36", "建筑装饰装修工程部分", "措施"},
                  {"<null>", "工程定位复测费", "按实", "建筑装饰装修工程部分", "措施"},
                  {"<null>", "其他", "0", "", "措施"}}));
  // 计算基数 and 合价 stay NULL although the file gives 1000 and 10 for them.
  EXPECT_EQ(measures.unit.Rows("招标_总价措施",
                               {"Sort", "序号", "名称", "单位", "费用代号", "费率", "计算基础", "计算基数",
                                "合价", "费用类别", "备注", "专业取费"},
                               ""),
            (Rows{{"<null>", "1", "优良工程增加费", "项", "QTCS1", "1.5", "分部分项人工费", "<null>",
                   "<null>", "2", "注1", "工程总价"},
                  {"<null>", "2", "安全文明施工费", "项", "QTCS2", "7.36", "分部分项人工费", "<null>",
                   "<null>", "2", "注2", "建筑装饰装修工程部分"},
                  {"<null>", "3", "工程定位复测费", "项", "QTCS3", "<null>", "<null>", "<null>", "<null>",
                   "2", "注3", "建筑装饰装修工程部分"},
                  {"<null>", "4", "其他", "项", "QTCS4", "0", "分部分项人工费", "<null>", "<null>", "2",
                   "注4", ""}}));
  EXPECT_TRUE(measures.unit.Rows("措施表", {"名称"}).empty());
  // A rate that cannot be read does not stop the row; it is reported with the row's name and the
  // text that was found.
  EXPECT_EQ(measures.unit.import().ImportReport.Report(),
            "以下数值无法识别，已按空值导入：\r\n  招标_总价措施 的列 费率（1 行）\r\n"
            "    名称 工程定位复测费 的属性 费率=“按实”\r\n");
}

TEST(ImportMeasureSection, BlocksWithoutTheirPartsAndMissingAttributes) {
  MeasureUnit measures;
  // Gaps do not end the import. A block without parts adds nothing, a missing 取费标准ID leaves 专业取费
  // empty, and an item with just a code still gets its row under fee standard 2.
  measures.Import(
      R"(<措施项目分部 取费标准ID="1"/>)"  // neither part
      R"(<措施项目分部><其他措施部分><措施费用 名称="无序号"/></其他措施部分></措施项目分部>)"
      R"(<措施项目分部 取费标准ID="2"><技术措施部分><清单项目 编码="1"/></技术措施部分></措施项目分部>)");
  EXPECT_EQ(measures.unit.Rows("措施表", {"Sort", "名称", "Mark", "取费信息", "工程量"}),
            (Rows{{"1", "土石方工程部分", "段", "土石方工程", "<null>"}, {"2", "", "项", "<null>", ""}}));
  EXPECT_EQ(measures.unit.Rows("招标_总价措施", {"名称", "序号", "费率", "计算基础", "专业取费"}, ""),
            (Rows{{"无序号", "", "<null>", "<null>", ""}}));
  EXPECT_FALSE(measures.unit.import().SqConDw.in_transaction());
  // Each attribute that is missing is reported with the number of rows it concerns.
  const std::string report = measures.unit.import().ImportReport.Report();
  for (const char* line : {"措施项目分部 的属性 取费标准ID（1 行）", "措施费用 的属性 费率（1 行）",
                           "清单项目 的属性 名称（1 行）", "清单项目 的属性 工程量（1 行）"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(report.find(line), std::string::npos) << report;
  }
  // An item placed directly is not asked for 主要清单.
  EXPECT_EQ(report.find("主要清单"), std::string::npos);
}

TEST(ImportMeasureSection, ATableThatCannotBeOpenedWritesNothing) {
  MeasureUnit measures;
  // One missing table out of three is enough: they are opened before anything is written, so
  // neither the items nor the rates get in.
  measures.unit.import().SqConDw.exec(R"(DROP TABLE "招标_总价措施")");
  measures.Import(Block("1", Item("1", "甲"), LumpSum("1", "安全文明施工费", "7")));
  EXPECT_EQ(measures.ui.Messages(), std::vector<std::string>{"打开库出错"});
  EXPECT_TRUE(measures.unit.Rows("措施表", {"名称"}).empty());
  EXPECT_TRUE(measures.unit.Rows("招标费率表", {"名称"}).empty());
  // An absent section is no error. The table is still gone, so the unchanged message count shows
  // that the import returns before it opens any.
  bidform::ImportMeasureSection(measures.unit.import(), measures.unit.unit_dir(), platform::xml::Node());
  EXPECT_EQ(measures.ui.Messages().size(), 1u);
}

TEST(ImportMeasureSection, SampleFileReadsWhole) {
  MeasureUnit measures;
  const auto root =
      measures.unit.Parse(hostgen::SampleText(fixtures::OneSection(hostgen::UnitSection::kMeasures)));
  const auto section = root.Child("单项工程").Child("单位工程").Child("措施项目");
  // Needed because a null section is passed over in silence: the report would be empty, and the
  // check after the import would pass without having read anything.
  ASSERT_TRUE(section);
  bidform::ImportMeasureSection(measures.unit.import(), measures.unit.unit_dir(), section);
  // Every attribute the import reads is in the file.
  EXPECT_TRUE(measures.unit.import().ImportReport.empty()) << measures.unit.import().ImportReport.Report();
  const Rows rows = measures.unit.Rows("措施表", {"Sort", "名称", "Mark", "附注信息"});
  ASSERT_GE(rows.size(), 5u);
  EXPECT_EQ(rows[0][1], "建筑装饰装修工程部分");
  EXPECT_EQ(rows[0][2], "段");
  EXPECT_EQ(rows[1][2], "部");
  EXPECT_EQ(rows[2][3], "主要项目");
  const Rows rates = measures.unit.Rows("招标费率表", {"取费信息"}, "");
  // Each lump-sum measure writes one row to both tables, so their counts have to agree.
  EXPECT_EQ(rates.size(), measures.unit.Rows("招标_总价措施", {"名称"}, "").size());
  ASSERT_FALSE(rates.empty());
  // The first lump-sum row comes from the block for the whole unit, hence 工程总价 and not the name of
  // a section.
  EXPECT_EQ(rates.front()[0], "工程总价");
}

}  // namespace
