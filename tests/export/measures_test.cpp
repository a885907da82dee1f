// The measure section: unit-price measures per pass (groups, the pass filter by 段, the zero rules) and
// total-price measures from the whole unit's table, a fee table's rows, or a tender unit's own rows.
#include "export/measures.h"

#include <gtest/gtest.h>

#include <string>

#include "export/unit_fixture.h"
#include "fixtures/project_digest.h"
#include "fixtures/scripted_ui.h"

namespace {

using export_test::kBillColumns;

// A bill row with a code, name, quantity and total; the price split is left at 1.
std::string BillRow(int sort, std::string_view mark, std::string_view code, std::string_view name,
                    std::string_view quantity, double total) {
  // The values follow the column order of kBillColumns, so both must change together. Texts go
  // into the SQL unescaped and must not contain an apostrophe. The total is written with six
  // decimals, 500 as 500.000000.
  return "(" + std::to_string(sort) + ", '" + std::string(mark) + "', '" + std::string(code) + "', '" +
         std::string(name) + "', 'm2', '" + std::string(quantity) + "', '', 1, 1, 1, 1, 1, 1, 1, 1, 1, " +
         std::to_string(total) + ", '', '', '')";
}

// Gives each test a unit with two fee tables, 建筑 (the default) and 装饰, and three sources of
// measures: the bill rows, the whole unit's total-price rows and the rows kept per fee table.
// Tests alter these tables or the job and then call Section, which returns the written section as
// text.
class MeasuresTest : public ::testing::Test {
 protected:
  MeasuresTest() {
    fixture.FeeSummary();
    fixture.FeeTable("建筑", "专业_建筑", 100);
    fixture.FeeTable("装饰", "专业_装饰", 50);
    fixture.DefaultFeeTable("建筑");
    // Codes are built from this prefix and a number, so the first one reads QTCS1.
    fixture.Mapping("费用代号_一般计税法", "其他措施", "QTCS");
    fixture.Mapping("措施项目费用类别", "安全文明施工费", "1");
    fixture.Work("CREATE TABLE 工料机(Sort REAL, 编号 TEXT, 供应方 TEXT)");
    // Row order carries meaning here. Row 1 is an ordinary bill item ahead of the 单价措施项目 heading,
    // and a 段 row names the fee table for the rows after it. 建筑 is given with blanks around it,
    // and 无此表 names neither fee table of this unit.
    fixture.Summary(std::string("CREATE TABLE 预算_分部和措施表") + kBillColumns + "; INSERT INTO 预算_分部和措施表 VALUES " +
                    BillRow(1, "项", "010101001001", "平整场地", "1", 1) + "," +
                    BillRow(2, "类", "", "单价措施项目", "", 0) + "," + BillRow(3, "段", "", " 建筑 ", "", 0) + "," +
                    BillRow(4, "部", "M01", "脚手架工程", "", 500) + "," +
                    BillRow(5, "项", "011701001001", "综合脚手架", "10", 500) + "," +
                    BillRow(6, "定额", "A15-1", "脚手架", "10", 500) + "," +
                    BillRow(7, "部", "M02", "降水工程", "", 0) + "," +
                    BillRow(8, "项", "011702001001", "降水", "2", 20) + "," + BillRow(9, "段", "", "装饰", "", 0) +
                    "," + BillRow(10, "部", "M03", "装饰措施", "", 300) + "," +
                    BillRow(11, "项", "011703001001", "零量", "0", 0) + "," +
                    BillRow(12, "段", "", "无此表", "", 0) + "," +
                    BillRow(13, "项", "011704001001", "默认表的项", "1", 7));
    // The two tables differ in their amounts for the same measure, 5000 against 3000 for 安全文明施工费,
    // so the output shows which was used. Other rows bring in a zero fee, a different 清单 value, a
    // code with blanks and a blank name.
    fixture.Summary(
        "CREATE TABLE 费用_总价措施表(Sort REAL, 清单 TEXT, 编号 TEXT, 项目输出 TEXT, 费用 REAL, 计算基础 TEXT);"
        "INSERT INTO 费用_总价措施表 VALUES (1, '措施', '', '安全文明施工费', 5000, 'FBFX'),"
        " (2, '措施', '', '脚手架工程费', 0, ''), (3, '其他', '', '其他', 99, ''),"
        " (4, '措施', ' 2.3 ', '夜间施工', 120.456, 'RGF'), (5, '措施', '', '二次搬运', 80, '');"
        "CREATE TABLE 费用_总价措施表专业(Sort REAL, 清单 TEXT, 取费信息 TEXT, 编号 TEXT, 项目输出 TEXT,"
        " 系统计算式 TEXT, 费用 REAL, 费率 TEXT, 计算基础 TEXT);"
        "INSERT INTO 费用_总价措施表专业 VALUES"
        " (1, '措施', '建筑', '', '安全文明施工费', '120000*2.5%', 3000, '2.5%', 'FBFX'),"
        " (2, '措施', '建筑', '', '暗室施工增加费', '', 40.5, '', 'RGF'),"
        " (3, '措施', '建筑', '', '  ', '', 9, '', ''),"
        " (4, '措施', '装饰', 'Z1', '夜间施工', '', 60, '10', '')");
  }

  std::string Section(const xml_export::ExportContext& job) {
    return fixture.Write(job, "措施项目", xml_export::WriteMeasureSection);
  }

  export_test::UnitFixture fixture;
};

TEST_F(MeasuresTest, EachModeWritesItsPassesAsItsGoldenHoldsThem) {
  struct Case {
    BidFormMode mode;
    bool skip_zero;
    const char* golden;
  };
  const Case cases[] = {{BidFormMode::ControlPrice, false, "control_price"},
                        {BidFormMode::Tender, false, "tender"},
                        {BidFormMode::Bid, false, "bid"},
                        {BidFormMode::Bid, true, "bid_skip_zero"}};
  for (const Case& c : cases) {
    auto job = fixture.Job(c.mode);
    // The flag is varied for the bid alone; the two bid cases differ in nothing else, so their
    // goldens show exactly what it changes.
    job.skip_zero_measures = c.skip_zero;
    EXPECT_EQ(fixtures::CompareWithGolden(std::string("export_rules/measures_") + c.golden + ".txt", Section(job)),
              "");
  }
  // Under 市政2007 the safety fee of a fee table is written at its amount with a rate of 100.
  fixture.UnitIni("工程档案", "定额规则", "市政2007");
  const std::string municipal = Section(fixture.Job(BidFormMode::ControlPrice));
  EXPECT_NE(municipal.find("名称=\"安全文明施工费\" 单位=\"项\" 费用代号=\"QTCS1\" 计算基数=\"3000\" 费率=\"100\""),
            std::string::npos)
      << municipal;
}

TEST_F(MeasuresTest, ATenderUnitsBidListsTheTendersRowsWithTheBidsAmounts) {
  // Removes just the 类 heading; the 段, 部 and 项 rows below it stay in the table.
  fixture.Summary("DELETE FROM 预算_分部和措施表 WHERE 名称 = '单价措施项目'");
  // The part after the bar ties a fee standard to the tender rows whose 专业取费 has the same name,
  // here 建筑 and 装饰.
  fixture.FeeList("1", "建筑工程|建筑");
  fixture.FeeList("2", "装饰工程|装饰");
  // Three rows have a counterpart of the same fee table and name in 费用_总价措施表专业, with amounts of
  // 3000, 40.5 and 60. 无匹配 has none, which covers a tender row the bid has no amount for. Blanks
  // around 建筑, the number and the remark are intended.
  fixture.Work(
      "CREATE TABLE 招标_总价措施(Sort REAL, 专业取费 TEXT, 序号 TEXT, 名称 TEXT, 单位 TEXT, 费用代号 TEXT,"
      " 计算基础 TEXT, 费用类别 INTEGER, 备注 TEXT);"
      "INSERT INTO 招标_总价措施 VALUES (1, ' 建筑 ', ' 1 ', '安全文明施工费', '项', 'CS1', '', 1, ' 备 '),"
      " (2, '建筑', '2', '暗室施工增加费', '项', 'CS2', '', 2, ''),"
      " (3, '建筑', '3', '无匹配', '项', 'CS3', 'JC', NULL, ''),"
      " (4, '装饰', '1', '夜间施工', '项', 'CS4', '', 3, '')");
  for (bool skip_zero : {false, true}) {
    auto job = fixture.Job(BidFormMode::Bid);
    job.skip_zero_measures = skip_zero;
    job.new_standard = true;
    EXPECT_EQ(fixtures::CompareWithGolden(
                  std::string("export_rules/measures_tender_rows") + (skip_zero ? "_skip_zero" : "") + ".txt",
                  Section(job)),
              "");
  }
}

TEST_F(MeasuresTest, AFormulaThatDoesNotEvaluateStopsTheExport) {
  // The row keeps its stored amount of 3000, so the test also shows that a broken formula raises
  // instead of falling back on that amount.
  fixture.Summary("UPDATE 费用_总价措施表专业 SET 系统计算式 = 'RGF+(*3%' WHERE Sort = 1");
  EXPECT_THROW(Section(fixture.Job(BidFormMode::ControlPrice)), xml_export::ExportDataError);
}

}  // namespace
