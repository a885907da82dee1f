// The four material lists: the host's tables per mode with their filters, the tender's own lists in a
// bid, the name attributes of each standard, and the number forms.
#include "export/material_lists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/unit_fixture.h"
#include "fixtures/project_digest.h"
#include "fixtures/scripted_ui.h"

namespace {

// Writes the four material sections of one unit and compares their text with golden files. The
// constructor fills the host's tables 工料机 and 发包人材料 once; a test then varies the mode, adds the
// tender's own tables and a fee list, or drops a table before it calls Lists. The mode and the fee
// list together decide which set of tables a section is read from. Since the tests match whole
// texts, a change to a shared row shows up in several goldens.
class MaterialListsTest : public ::testing::Test {
 protected:
  MaterialListsTest() {
    // Of the units used below, m3 alone gets a mapping entry; t, kg and 台 have none.
    fixture.Mapping("单位", "m3", "立方米");
    fixture.FeeSummary();
    // The rows differ in the columns a filter can look at: row 3 has no code, row 4 is a total,
    // rows 6 and 7 have provisional suppliers, row 8 has a zero price and row 10 has 输出 off. Keep
    // such a row distinct when changing the data, or its filter is no longer exercised.
    fixture.Work(
        "CREATE TABLE 工料机(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, Mark TEXT, 供应方 TEXT, 甲评 BOOLEAN,"
        " 输出 BOOLEAN, 预算单价 REAL, 控制价 REAL, 数量 REAL, 风险系数 TEXT);"
        "INSERT INTO 工料机 VALUES"
        " (1, 'E1', '钢筋', 't', '主材', '乙供', 1, 1, 12.345, 0, 2.5, '≤5%'),"
        " (2, 'E2', '水泥', 'kg', '材料', '甲供', 1, 1, 5, 6, 100, '%'),"
        " (3, '', '无编号', 'm3', '材料', '乙供', 1, 1, 3, 3, 1, ''),"
        " (4, 'H1', '合计', '', '合计', '', 1, 1, 0, 0, 0, ''),"
        " (5, 'P1', '泵送砼', 'm3', '泵送砼', '乙供', 1, 1, 400, 0, 10, '3'),"
        " (6, 'Z1', '暂估钢材', 't', '主材', '乙供暂估', 0, 1, 4000, 0, 1, ''),"
        " (7, 'Z2', '暂估设备', '台', '设备', '甲供暂估', 1, 1, 9000, 0, 1, ''),"
        " (8, 'C0', '零价材料', 'kg', '材料', '乙供', 0, 1, 0, 0, 5, ''),"
        " (9, 'C8', '砂', 'm3', '材料', '', 0, 1, 8, 0, 3, ' 2 '),"
        " (10, 'S1', '商品砼', 'm3', '商品砼', '乙供', 1, 0, 300, 0, 1, '');"
        "CREATE TABLE 发包人材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, Mark TEXT, 数量 REAL, 预算单价 REAL,"
        " 交货方式 TEXT, 送达地点 TEXT);"
        "INSERT INTO 发包人材料 VALUES (1, 'F1', '水泥 P.O42.5', 't', '材料', 10, 450.5, '汽运', '工地'),"
        " (2, 'F2', '', 'kg', '材料', 1, 1, '', ''), (3, 'F3', '钢板', '  ', '主材', NULL, NULL, '', '仓库'),"
        " (4, '', '合计', '', '合计', 0, 0, '', '')");
  }

  // The four sections one after the other.
  std::string Lists(const xml_export::ExportContext& job) {
    // C++ does not fix which of these calls runs first, but the joined text keeps this order. No
    // writer may therefore rely on another having run.
    return fixture.Write(job, "甲方指定评标材料", xml_export::WriteEvaluationMaterials) +
           fixture.Write(job, "甲方指定暂估价材料", xml_export::WriteProvisionalMaterials) +
           fixture.Write(job, "发包人提供材料和工程设备一览表", xml_export::WriteEmployerMaterials) +
           fixture.Write(job, "承包人提供主要材料和工程设备", xml_export::WriteContractorMaterials);
  }

  export_test::UnitFixture fixture;
};

TEST_F(MaterialListsTest, TheHostsTablesPerModeAsTheGoldensHoldThem) {
  struct Case {
    BidFormMode mode;
    bool new_standard;
    const char* golden;
  };
  const Case cases[] = {{BidFormMode::Tender, false, "tender"},
                        {BidFormMode::ControlPrice, false, "control_price"},
                        {BidFormMode::Bid, true, "bid_new_standard"}};
  for (const Case& c : cases) {
    auto job = fixture.Job(c.mode);
    job.new_standard = c.new_standard;
    // The comparison returns an empty string on a match; otherwise its text becomes the failure
    // output.
    EXPECT_EQ(fixtures::CompareWithGolden(std::string("export_rules/materials_") + c.golden + ".txt", Lists(job)),
              "");
  }
}

TEST_F(MaterialListsTest, ATenderUnitsBidRepeatsTheTendersLists) {
  // These rows deliberately disagree with the host's, so the output tells which table was read: P1
  // costs 410 here and 400 in 工料机, and the contractor's table holds E1 but no 砂.
  fixture.Work(
      "CREATE TABLE 招标_甲评材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, Mark TEXT, 预算单价 REAL);"
      "INSERT INTO 招标_甲评材料 VALUES (1, 'P1', '泵送砼', 'm3', '泵送砼', 410), (2, 'S1', '商品砼', 'm3', '商品砼', 300),"
      " (3, '', '无编号', 'm3', '材料', 1);"
      "CREATE TABLE 招标_暂估材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, Mark TEXT, 供应方 TEXT, 预算单价 REAL);"
      "INSERT INTO 招标_暂估材料 VALUES (1, 'Z1', '暂估钢材', 't', '主材', '乙供暂估', 4000);"
      "CREATE TABLE 招标_发包人材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, Mark TEXT, 数量 REAL, 预算单价 REAL,"
      " 交货方式 TEXT, 送达地点 TEXT, 备注 TEXT);"
      "INSERT INTO 招标_发包人材料 VALUES (1, 'F1', '水泥', 't', '合计', 10, 450, '汽运', '工地', '甲方备注');"
      "CREATE TABLE 招标_承包人材料(Sort REAL, 编号 TEXT, 名称 TEXT, 单位 TEXT, Mark TEXT, 供应方 TEXT, 数量 REAL,"
      " 风险系数 REAL, 控制价 REAL, 预算单价 REAL, 备注 TEXT);"
      "INSERT INTO 招标_承包人材料 VALUES (1, 'E1', '钢筋', 't', '人工', '甲供', 2.5, 5, NULL, 12.345, '注')");
  // Without GxZb.Gf the contractor's list still comes from 工料机.
  const std::string without_fee_list = Lists(fixture.Job(BidFormMode::Bid));
  // 砂 occurs in 工料机 alone, so finding it proves the source of the contractor's list.
  EXPECT_NE(without_fee_list.find("名称规格型号=\"砂\""), std::string::npos) << without_fee_list;
  // Has to come after the first run. From here on the same unit has a fee list, and a newly made
  // job picks the tender's tables.
  fixture.FeeList("1", "建筑工程|建筑");
  EXPECT_EQ(fixtures::CompareWithGolden("export_rules/materials_tender_lists.txt", Lists(fixture.Job(BidFormMode::Bid))),
            "");
}

TEST_F(MaterialListsTest, AUnitWithoutTheEmployersTableShowsTheDatabaseMessageAndListsNothing) {
  fixture.Work("DROP TABLE 发包人材料");
  fixtures::ScriptedUi ui;
  // The section element itself is still written, but without children, and the database message
  // appears once.
  EXPECT_EQ(fixture.Write(fixture.Job(BidFormMode::Bid), "发包人提供材料和工程设备一览表",
                          xml_export::WriteEmployerMaterials),
            "发包人提供材料和工程设备一览表\n");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"打开库出错"});
}

}  // namespace
