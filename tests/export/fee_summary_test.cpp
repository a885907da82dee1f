// The fee-summary section: the host's summary rows per fee standard (left-out groups, bases derived
// from amount and rate, the social-insurance base, the quota rules that write the safety fee at its
// amount) and the tender's own lines answered from the host's rows in a bid.
#include "export/fee_summary.h"

#include <gtest/gtest.h>

#include <string>

#include "export/unit_fixture.h"
#include "fixtures/project_digest.h"
#include "fixtures/scripted_ui.h"

namespace {

constexpr const char* kHostColumns =
    "(Sort REAL, 项目输出 TEXT, 清单 TEXT, 顺号 TEXT, 计算基础 TEXT, 系统计算式 TEXT, 费用 REAL, 费率 TEXT)";

class FeeSummaryTest : public ::testing::Test {
 protected:
  FeeSummaryTest() {
    fixture.Mapping("费用对照及使用要求表", "分部分项工程费", "1");
    fixture.Mapping("费用代号_一般计税法", "分部分项工程费", "FBFXHJ");
    fixture.Mapping("费用标准名称", "分部分项工程费", "分部分项工程费合计");
    fixture.Mapping("费用变量表_一般计税法", "分部分项工程费", "FBFXGCF");
    fixture.Mapping("费用变量表_一般计税法", "LR", "LRJ");
    fixture.Summary(std::string("CREATE TABLE 费用_专业汇总表") + kHostColumns);
    fixture.Summary(
        "INSERT INTO 费用_专业汇总表 VALUES (1, '分部分项工程费', '', 'A', '', '', 200000, ''),"
        " (2, '规费=F1+F2', '', ' F ', 'F1+F2', '', 8000, ''), (3, '安全文明施工费', '措施', 'B', '', '', 5530, ''),"
        " (4, '其他措施费', '措施', 'C', '', '', 900, ''), (5, '安防费', '安防', 'D', '', '', 60, ''),"
        " (6, '规费、税金合计', '', 'E', '', '', 9000, ''), (7, '其中:暂估价', '', 'G', '', '', 1200, '')");
    // 建筑: a 社会保险费 line and two later lines of the same basis carry its base; a rate line; a line
    // with only an amount and a rate; the total.
    HostFeeTable("建筑", "专业_建筑",
                 "(1, '社会保险费', '', '1', 'RGF+JXF', 'RGF+JXF', 3000, '30%'),"
                 " (2, '住房公积金', '', '2', 'RGF+JXF', '', 500, '5%'),"
                 " (3, '工程排污费', '', '3', ' RGF+JXF ', '', 70, '0.7'),"
                 " (4, '安全文明施工费', '措施', '4', 'FBFX', '158000*3.5%', 5530, '3.5'),"
                 " (5, '利润', '', '5', 'X', '', 1000, '10%'),"
                 " (6, '合计', '', '6', '', '', 20000, '')");
    HostFeeTable("装饰", "专业_装饰", "(1, '合计', '', '1', '', '', 500, '')");
    fixture.DefaultFeeTable("建筑");
  }

  void HostFeeTable(std::string_view key, std::string_view table, std::string_view rows) {
    fixture.UnitIni("专业工程取费表", key, table);
    fixture.Work("CREATE TABLE " + std::string(table) + kHostColumns + "; INSERT INTO " + std::string(table) +
                 " VALUES " + std::string(rows));
  }

  std::string Section(const xml_export::ExportContext& job) {
    return fixture.Write(job, "费用汇总", xml_export::WriteFeeSummary);
  }

  export_test::UnitFixture fixture;
};

TEST_F(FeeSummaryTest, HostRowsPerModeTaxMethodAndQuotaRule) {
  struct Case {
    BidFormMode mode;
    const char* golden;
  };
  for (const Case& c : {Case{BidFormMode::ControlPrice, "control_price"}, Case{BidFormMode::Tender, "tender"}}) {
    EXPECT_EQ(fixtures::CompareWithGolden(std::string("export_rules/fee_summary_") + c.golden + ".txt",
                                          Section(fixture.Job(c.mode))),
              "");
  }
  // A 税金 line makes the unit's tax method the simple one, which keeps 规费、税金; under 安装2008 the
  // safety fee is written at its amount with a rate of 100.
  fixture.Summary("INSERT INTO 费用_专业汇总表 VALUES (8, '税金', '', 'H', '', '', 300, '')");
  fixture.UnitIni("工程档案", "定额规则", "安装2008");
  EXPECT_EQ(fixtures::CompareWithGolden("export_rules/fee_summary_simple_tax_install2008.txt",
                                        Section(fixture.Job(BidFormMode::ControlPrice))),
            "");
}

TEST_F(FeeSummaryTest, ATenderUnitsBidAnswersTheTendersLinesFromTheHostRows) {
  fixture.FeeList("1", "建筑工程|建筑");
  fixture.FeeList("2", "幕墙工程|幕墙");  // no fee table of the unit: its lines find no host row
  fixture.Work(
      "CREATE TABLE 招标_费用汇总(Sort REAL, 专业取费 TEXT, 序号 TEXT, 费用类别 INTEGER, 费用代码 TEXT,"
      " 费用名称 TEXT, 计算基础 TEXT, 费率 REAL, 备注 TEXT);"
      "INSERT INTO 招标_费用汇总 VALUES"
      " (1, '工程总价', ' 1 ', 1, ' A1 ', '分部分项工程费', '', 0, ' 注 '),"
      " (2, '工程总价', '2', 3, 'A2', '其中：暂估价', '', 0, ''),"
      " (3, '工程总价', '3', 9, 'A3', '无此项', '', 4, ''),"
      " (4, ' 建筑 ', '1', 2, 'B1', '安全文明施工费', '', 3.5, ''),"
      " (5, '建筑', '2', 2, 'B2', ' 利润 ', 'LR', 10, ''),"
      " (6, '建筑', '3', 5, 'B3', '无此项', '', 7.5, ''),"
      " (7, '幕墙', '1', 1, 'C1', '合计', '', 0, '')");
  auto job = fixture.Job(BidFormMode::Bid);
  job.new_standard = true;
  EXPECT_EQ(fixtures::CompareWithGolden("export_rules/fee_summary_tender_lines.txt", Section(job)), "");
}

TEST_F(FeeSummaryTest, DivisionsFollowTheFeeStandards) {
  // One fee standard: the whole unit's division takes its key, so the tender's lines of that key are
  // listed twice and those filed under 工程总价 not at all; the whole unit's table has no 利润 row.
  fixture.FeeList("1", "建筑工程|建筑");
  fixture.Work(
      "CREATE TABLE 招标_费用汇总(Sort REAL, 专业取费 TEXT, 序号 TEXT, 费用类别 INTEGER, 费用代码 TEXT,"
      " 费用名称 TEXT, 费率 REAL, 备注 TEXT);"
      "INSERT INTO 招标_费用汇总 VALUES (1, '工程总价', '1', 1, 'A1', '分部分项工程费', 0, ''),"
      " (2, '建筑', '1', 2, 'B1', '利润', 10, '')");
  EXPECT_EQ(Section(fixture.Job(BidFormMode::Bid)),
            "费用汇总\n"
            "  费用汇总分部 取费标准ID=\"0\"\n"
            "    费用汇总明细 序号=\"1\" 费用类别=\"2\" 费用代码=\"B1\" 费用名称=\"利润\" 计算基数=\"0\" 费率=\"10\""
            " 金额=\"0\" 备注=\"\"\n"
            "  费用汇总分部 取费标准ID=\"1\"\n"
            "    费用汇总明细 序号=\"1\" 费用类别=\"2\" 费用代码=\"B1\" 费用名称=\"利润\" 计算基数=\"1000.00\" 费率=\"10\""
            " 金额=\"1000.00\" 备注=\"\"\n");
}

TEST_F(FeeSummaryTest, AFormulaThatDoesNotEvaluateStopsTheExportWithOneMessage) {
  fixture.Work("UPDATE 专业_建筑 SET 系统计算式 = 'RGF+(*3%' WHERE Sort = 4");
  fixtures::ScriptedUi ui;
  try {
    Section(fixture.Job(BidFormMode::ControlPrice));
    FAIL() << "no error raised";
  } catch (const xml_export::ExportDataError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("单位工程 11：专业_建筑 第 4 行计算式“RGF+(*3%”无法计算", 0), 0u)
        << error.what();
  }
  EXPECT_TRUE(ui.Messages().empty());
}

}  // namespace
