// The BoQ section: both bills with divisions, wrappers, items with feature lines and quotas, per mode,
// with the analysis tables left out, and with the new standard's attributes of an installation unit.
#include "export/boq.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/material_memo.h"
#include "export/unit_fixture.h"
#include "fixtures/project_digest.h"

namespace {

using export_test::kBillColumns;

// Gives one encoded memo line that ends in CRLF, so a whole memo is made by simply adding calls
// together. The unit and the three-materials value are the same for each line, also for sand and
// for fees, so those two fields can't tell lines apart in a golden.
std::string MemoLine(std::string_view code, std::string_view name, std::string_view kind, std::string_view base_price,
                     std::string_view price, std::string_view quantity, MemoLayout layout = MemoLayout::kLong) {
  MaterialMemoLine line;
  line.code = std::string(code);
  line.name = std::string(name);
  line.unit = "工日";
  line.base_price = std::string(base_price);
  line.price = std::string(price);
  line.quantity = std::string(quantity);
  line.three_materials = "9";
  line.kind = std::string(kind);
  return line.Encode(layout) + "\r\n";
}

// Goes round MaterialMemoLine to give a line of a chosen number of fields: Joined(9) is nine "x"
// with eight separators between them. The loop starts at 1 because the first "x" is already in
// place.
std::string Joined(std::size_t count) {
  std::string line = "x";
  for (std::size_t i = 1; i < count; ++i) line += std::string(FieldSeparator) + "x";
  return line + "\r\n";
}

// The constructor lays down one complete unit, and a test then changes mappings, unit settings or
// rows before it calls Section. GoogleTest builds a new object for each test, so rows deleted in
// one are back in the next.
class BoqTest : public ::testing::Test {
 protected:
  BoqTest() {
    fixture.FeeSummary();
    fixture.FeeTable("建筑", "专业_建筑", 100);
    fixture.FeeTable("装饰", "专业_装饰", 50);
    fixture.DefaultFeeTable("建筑");
    fixture.Mapping("单位", "m3", "立方米");
    fixture.Mapping("工料机分析明细过滤项目", "费用名称", "管理费|利润");
    // R1 stands twice, once padded with blanks and once plain, with different suppliers. The codes
    // F9 and X9 of the memos below have no row here, which gives the writer codes it can't look
    // up.
    fixture.Work(
        "CREATE TABLE 工料机(Sort REAL, 编号 TEXT, 供应方 TEXT);"
        "INSERT INTO 工料机 VALUES (1, ' R1 ', '甲供'), (2, 'M1', '乙供'), (3, 'M2', '自备'), (4, 'R1', '乙供')");
    // Holds both memo layouts, fee lines without a code, and 管理费, which is on the filter list set
    // above. The last two lines carry only "x" fields, 9 and 12 of them.
    const std::string item_memo =
        MemoLine("R1", "普工", "人工", "100", "120", "0.5") + MemoLine("M1", "砂", "材料", "50", "60", "", MemoLayout::kShort) +
        MemoLine("", "管理费", "费用", "", "4.5", "") + MemoLine("", "综合单价", "费用", "", "80", "") +
        MemoLine("F9", "其他费用", "费用", "", "", "") + Joined(9) + Joined(12);
    const std::string quota_memo = MemoLine("R1", "普工", "人工", "100", "", "50") +
                                   MemoLine("M1", "砂", "材料", "50", "", "1.25", MemoLayout::kShort) +
                                   MemoLine("M2", "水", "材料", "5", "", "") + MemoLine("X9", "无", "材料", "1", "", "1") +
                                   MemoLine("", "其他费用", "费用", "", "3", "");
    // Seven fields with six separators; the expression RGF*12.5% is the fourth.
    const std::string formula = std::string("1") + std::string(FieldSeparator) + "管理费" + std::string(FieldSeparator) +
                                "x" + std::string(FieldSeparator) + "RGF*12.5%" + std::string(FieldSeparator) + "x" +
                                std::string(FieldSeparator) + "x" + std::string(FieldSeparator) + "x";
    // The three question marks are bound in the order of the text: item 6 takes item_memo, quota
    // 10 takes quota_memo and then formula. The amounts agree with each other: 12.5 x 80.456 =
    // 1005.7, and with 30 and 20 from items 11 and 12 the total row holds 1055.7. Keep that when
    // changing a price.
    Bill("预算_分部和措施表",
         "(1, '类', '', '分部分项工程', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         // an item before any division, of quantity 0, with a quota
         " (2, '项', '010101001001', '平整场地', 'm2', '0', '', 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (3, '定额', 'A1-1', '平整', 'm2', '0', '', 5, 5, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (4, '段', '', ' 装饰 ', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (5, '部', '0101', '土石方工程', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (6, '项', '010101002001*', '挖土', 'm3', '12.5', '', 80.456, 60, 30, 0, 0, 0, 4.5, 2.25, 1, 1005.7,"
         " ?, '', ''),"
         " (7, '描述', '', '1.土壤类别：三类土', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (8, '描述', '', '  ', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (9, '描述', '', '2.深度：2m', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (10, '定额', 'A1-4换', '人工挖土', 'm3', '12.5', 'CG,JSJ', 80, 60, 30, 0, 0, 0, 4.5, 2.25, 1, 1000,"
         " ?, ?, ''),"
         " (11, '项', '010101003001', '回填', '  ', '3', '本项为主要项目', 10, 6, 2, 1, 0, 0, 0.5, 0.5, 0, 30,"
         " '', '', ''),"
         " (12, '项', '010101004001', '余土外运', 'km', '2', '', 10, 6, 2, 1, 0, 0, 0.5, 0.5, 0, 20, '', '', ''),"
         " (13, '合计', '', '合计', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 1055.7, '', '', ''),"
         " (14, '类', '', '单价措施项目', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (15, '项', '011701001001', '脚手架', 'm2', '1', '', 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, '', '', '')",
         {item_memo, quota_memo, formula});
    // The pre-tax bill: an item before its division goes into the one wrapper, the division too.
    Bill("预算_税前表",
         "(1, '项', 'SQ001', '税前一', '项', '1', '', 7, 0, 0, 0, 0, 0, 0, 0, 0, 7, '', '', '装饰'),"
         " (2, '部', 'SQ', '税前分部', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '', '', ''),"
         " (3, '项', 'SQ002', '税前二', '项', '2', '', 3, 0, 0, 0, 0, 0, 0, 0, 0, 6, '', '', '')",
         {});
  }

  // The memos go in as bound values, so their separators and line breaks need no SQL quoting. The
  // number of values must match the question marks in the rows; the table must not exist yet.
  void Bill(std::string_view table, std::string_view rows, std::vector<platform::db::Value> values) {
    fixture.Summary("CREATE TABLE " + std::string(table) + kBillColumns);
    platform::db::Connection connection;
    connection.open(fixture.UnitDir() + "/汇总库.DB");
    connection.execute("INSERT INTO " + std::string(table) + " VALUES " + std::string(rows), std::move(values));
  }

  std::string Section(const xml_export::ExportContext& job) {
    return fixture.Write(job, "分部分项", xml_export::WriteBoqSection);
  }

  export_test::UnitFixture fixture;
};

TEST_F(BoqTest, EachModeWritesBothBillsAsItsGoldenHoldsThem) {
  struct Case {
    BidFormMode mode;
    bool skip_analysis;
    const char* golden;
  };
  // Control price runs twice with only the analysis flag changed, so its two goldens differ by
  // what that flag leaves out.
  const Case cases[] = {{BidFormMode::Bid, false, "bid"},
                        {BidFormMode::Tender, false, "tender"},
                        {BidFormMode::ControlPrice, false, "control_price"},
                        {BidFormMode::ControlPrice, true, "control_price_skip_analysis"}};
  for (const Case& c : cases) {
    auto job = fixture.Job(c.mode);
    job.skip_analysis_tables = c.skip_analysis;
    // An empty result means that the section equals its golden.
    EXPECT_EQ(fixtures::CompareWithGolden(std::string("export_rules/boq_") + c.golden + ".txt", Section(job)), "");
  }
}

TEST_F(BoqTest, TheNewStandardAddsBaseSumsRatesFlagsAndTheInstallationCoefficients) {
  // CG and JSJ are the marks that quota row 10 carries as 'CG,JSJ'; these two entries give them
  // their names.
  fixture.Mapping("组织措施取费标记", "CG", "超高");
  fixture.Mapping("组织措施取费标记", "JSJ", "脚手架");
  fixture.UnitIni("工程档案", "定额规则", "安装2013");
  // The two coefficients name their quotas in different ways, a range A1-1..A1-10 here and a
  // wildcard A1-* below. The bill holds the quotas A1-1 and A1-4换.
  fixture.UnitIni("费用系数", "超高增加费", "人工费*12%=x=A1-1..A1-10=end");
  fixture.UnitIni("费用系数", "脚手架工程费", "材料费*5=x=A1-*=end");
  auto job = fixture.Job(BidFormMode::Bid);
  job.new_standard = true;
  EXPECT_EQ(fixtures::CompareWithGolden("export_rules/boq_new_standard_install.txt", Section(job)), "");
}

TEST_F(BoqTest, ABillWithoutItemsGivesItsDivisionsOnlyInABid) {
  // Only row 5 has the mark 部, so one division without items is left. The pre-tax bill has to be
  // emptied too, as its items would still be written.
  fixture.Summary("DELETE FROM 预算_分部和措施表 WHERE Mark <> '部'; DELETE FROM 预算_税前表");
  EXPECT_EQ(Section(fixture.Job(BidFormMode::ControlPrice)), "分部分项\n");
  EXPECT_EQ(Section(fixture.Job(BidFormMode::Bid)),
            "分部分项\n  分部 编号=\"0101\" 名称=\"土石方工程\" 备注=\"\" 是否税前项目=\"false\"\n");
}

}  // namespace
