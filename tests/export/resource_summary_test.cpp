// The resource summary: which resources each kind of file lists, their codes, kinds and prices, the
// tender lists' codes in a bid, and the composition of mixes and machines.
#include "export/resource_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "export/unit_fixture.h"
#include "fixtures/project_digest.h"

namespace {

TEST(ResourceKindCode, TakesTheFirstKindTheMarkContains) {
  struct Case {
    const char* mark;
    const char* name;
    int expected;
  };
  // The order of the tests decides when a mark fits several kinds: 机械设备 is 3 for 机械, not 6 for 设备,
  // and 人工材料 is 1. The name can decide too, since 折旧费 marked 材料 gives 3 and not the code of a
  // material. An empty mark gives 0.
  const Case cases[] = {{"人工", "普工", 1},     {"主材", "钢筋", 5},       {"商品砼", "C30", 2},
                        {"机械设备", "吊车", 3}, {"材料", "折旧费", 3},     {"设备", "水泵", 6},
                        {"费用", "其他", 7},     {"物料", "x", 4},          {"", "x", 0},
                        {"人工材料", "x", 1}};
  for (const Case& c : cases) EXPECT_EQ(xml_export::ResourceKindCode(c.mark, c.name), c.expected) << c.mark;
}

class ResourceSummaryTest : public ::testing::Test {
 protected:
  ResourceSummaryTest() {
    fixture.FeeSummary();
    // The rows include awkward ones: a heading and a total without a number, a code with blanks
    // around it, and NULL in prices and quantities. A changed value here also changes what the
    // golden files must hold.
    fixture.Work(
        "CREATE TABLE 工料机(Sort REAL, 输出 BOOLEAN, 编号 TEXT, 名称 TEXT, 单位 TEXT, 基价 REAL, 含税价 REAL,"
        " 预算单价 REAL, 增值税率 REAL, 数量 REAL, 合价 REAL, 供应方 TEXT, Mark TEXT, 甲评 BOOLEAN);"
        "INSERT INTO 工料机 VALUES"
        " (1, 0, '', '人工类', '', NULL, NULL, NULL, NULL, NULL, NULL, '', '分类', 0),"
        " (2, 0, 'R1', '普工', '工日', 100, 100, 120, 0, 12.3456, 1481.47, '', '人工', 0),"
        " (3, 1, ' M1 ', '钢筋', 't', 3000, 3390, 12.5, 13, 2, 25, '甲供暂估', '主材', 1),"
        " (4, 0, 'M2', '砂', 'm3', 50, 51.5, NULL, 3, NULL, NULL, '', '材料', 0),"
        " (5, 1, 'P1', '泵送砼C30', 'm3', 400, 412, 420, 3, 10, 4200, '乙供', '泵送砼', 0),"
        " (6, 1, 'J1', '挖掘机', '台班', 800, 900, 850, 13, 1, 850, '乙供', '机械', 0),"
        " (7, 1, 'J2', '塔吊', '台班', 600, 700, 650, 13, 1, 650, '乙供', '机械设备', 1),"
        " (8, 0, 'S1', '商品砼', 'm3', 300, 309, 310, 3, 1, 310, '乙供暂估', '商品砼', 0),"
        " (9, 0, 'Z1', '折旧费', '元', 1, 1, 1, 0, 5, 5, '', '材料', 0),"
        " (10, 0, '', '合计', '', NULL, NULL, NULL, NULL, NULL, 9000, '', '合计', 0)");
    // P1, J1 and J2 have a mark and the codes of resources above. The rows between them have an
    // empty or NULL mark, and since no column names a parent, only their place in Sort ties them
    // to one. Quantities are text and may carry a unit, as in 0.7m3.
    fixture.Summary(
        "CREATE TABLE 预算_配比机械分析(Sort REAL, 编号 TEXT, 名称 TEXT, Mark TEXT, 数量 TEXT);"
        "INSERT INTO 预算_配比机械分析 VALUES (1, 'P1', '泵送砼C30', '泵送砼', '1'),"
        " (2, ' C1 ', '', '', '0.45'), (3, 'M2', '', '', '0.7m3'), (4, 'W1', '', NULL, NULL),"
        " (5, 'J1', '挖掘机', '机械', '1'), (6, 'R1', '', '', '2'), (7, '', '', '', '9'), (8, 'D1', '', '', '3'),"
        " (9, 'J2', '塔吊', '机械设备', '1')");
  }

  std::string Section(const xml_export::ExportContext& job) {
    return fixture.Write(job, "工料机汇总", xml_export::WriteResourceSummary);
  }

  export_test::UnitFixture fixture;
};

TEST_F(ResourceSummaryTest, EachKindOfFileListsItsResourcesAsItsGoldenHoldsThem) {
  // The tender's lists: 钢筋 listed with its unit, 泵送砼 with another unit.
  fixture.Work(
      "CREATE TABLE 招标_甲评材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT);"
      "INSERT INTO 招标_甲评材料 VALUES (1, 'M1', ' 钢筋 ', 't'), (2, 'P1', '泵送砼C30', 'm³');"
      "CREATE TABLE 招标_暂估材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT);"
      "INSERT INTO 招标_暂估材料 VALUES (1, 'M1', '钢筋', 't'), (2, 'S1', '商品砼', 'm3')");
  struct Case {
    BidFormMode mode;
    bool skip_analysis;
    bool new_standard;
    const char* golden;
  };
  // The two control prices differ only in skip_analysis, and the two bids only in new_standard, so
  // comparing their golden files shows the effect of that one setting.
  const Case cases[] = {{BidFormMode::Bid, false, false, "bid"},
                        {BidFormMode::Tender, false, false, "tender"},
                        {BidFormMode::ControlPrice, false, false, "control_price"},
                        {BidFormMode::ControlPrice, true, false, "control_price_skip_analysis"},
                        {BidFormMode::Bid, false, true, "bid_new_standard"}};
  for (const Case& c : cases) {
    auto job = fixture.Job(c.mode);
    job.skip_analysis_tables = c.skip_analysis;
    job.new_standard = c.new_standard;
    // The comparison returns an empty text when the section equals its golden file.
    EXPECT_EQ(fixtures::CompareWithGolden(std::string("export_rules/resources_") + c.golden + ".txt", Section(job)),
              "");
  }
}

TEST_F(ResourceSummaryTest, TheSimpleTaxMethodOnAHostBeforeV17TakesTheTaxedBasePrice) {
  fixture.Summary("INSERT INTO 费用_专业汇总表 VALUES (1, '税金')");
  // Leaves only 钢筋, so the expected text is a single line.
  fixture.Work("DELETE FROM 工料机 WHERE Sort <> 3");
  auto job = fixture.Job(BidFormMode::Bid);
  job.new_standard = true;
  job.host_is_v17 = false;
  // 基价 is the 3390 of the 含税价 column, not the 3000 of 基价. 含税单价 repeats the price of 12.5 and the
  // rate is 0 although the row says 13; 合价 is 12.5 × 2 = 25.00. The blanks of the code are kept.
  // Both 对应 codes are empty because this test creates no tender lists.
  EXPECT_EQ(Section(job),
            "工料机汇总\n"
            "  工料机子目 编码=\" M1 \" 供应方=\"1\" 名称=\"钢筋\" 规格=\"\" 单位=\"t\" 基价=\"3390\" 单价=\"12.5\""
            " 含税单价=\"12.5\" 增值税税率=\"0\" 总用量=\"2.000\" 合价=\"25.00\" 工料类型=\"5\" 标准编码=\" M1 \""
            " 定额库编号=\"11010105\" 对应甲方指定评标材料编码=\"\" 对应甲方指定暂估价材料编码=\"\" 主要材料=\"true\""
            " 暂估价材料=\"true\"\n");
}

}  // namespace
