// The other-items section: the host's rows with the nested detail lists per pass, the modes, and the
// tender's own rows in a bid.
#include "export/other_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/unit_fixture.h"
#include "fixtures/project_digest.h"
#include "fixtures/scripted_ui.h"

namespace {

TEST(CountOccurrences, CountsWithoutOverlap) {
  struct Case {
    const char* text;
    const char* part;
    int expected;
  };
  const Case cases[] = {{"1.2.3", ".", 2}, {"12", ".", 0}, {"aaaa", "aa", 2}, {"1.2", "", 0}, {"", ".", 0}};
  for (const Case& c : cases) EXPECT_EQ(xml_export::CountOccurrences(c.text, c.part), c.expected) << c.text;
}

class OtherItemsTest : public ::testing::Test {
 protected:
  OtherItemsTest() {
    fixture.Mapping("费用代号_一般计税法", "其他项目", "QT");
    fixture.Mapping("其他项目费用类别", "暂列金额", "2");
    fixture.Mapping("其他项目费用类别", "总承包服务费", "7");
    fixture.Mapping("费用变量表_一般计税法", "暂列金额", "ZLJE");
    fixture.Summary(
        "CREATE TABLE 费用_专业汇总表(Sort REAL, 项目输出 TEXT, 费用 REAL);"
        "CREATE TABLE 费用_其他项目表(Sort REAL, 项目输出 TEXT, 费用 REAL, 清单 TEXT, Mark TEXT);"
        "CREATE TABLE 费用_其他项目表专业(Sort REAL, 项目输出 TEXT, 费用 REAL, 清单 TEXT, Mark TEXT, 取费信息 TEXT)");
    fixture.Work(
        "CREATE TABLE 其他_暂列表(Sort REAL, 编号 TEXT, 名称 TEXT, Mark TEXT, 取费信息 TEXT, 综合合价 REAL, 备注 TEXT);"
        "CREATE TABLE 其他_专业表(Sort REAL, 编号 TEXT, 名称 TEXT, Mark TEXT, 取费信息 TEXT, 综合合价 REAL, 备注 TEXT);"
        "CREATE TABLE 其他_承包表(Sort REAL, 编号 TEXT, 名称 TEXT, Mark TEXT, 取费信息 TEXT, 综合单价 REAL,"
        " 数量 TEXT, 综合合价 REAL, 备注 TEXT)");
  }

  // The host's top-level rows, the same for the whole unit and for the fee table 建筑, and the three
  // detail lists: 暂列金额 with a 段 row of 建筑, a detail and a total; 专业工程暂估价 with a group row
  // (left out) and a detail; 总承包服务费 with a group row, two details and a total.
  void HostRows() {
    const char* top =
        "(1, ' 暂列金额 ', 10000, '其他', '项'), (2, '专业工程暂估价', 5000, '其他', '项'),"
        " (3, '总承包服务费', 312.5, '其他', '项'), (4, '暂估价', 800, '其他', '项'),"
        " (5, '机械台班停滞费', 90, '其他', '项'), (6, '安全防护', 70, '安防', '项'), (7, '计日工', NULL, '其他', '项')";
    fixture.Summary(std::string("INSERT INTO 费用_其他项目表 VALUES ") + top);
    fixture.Summary(std::string("INSERT INTO 费用_其他项目表专业 SELECT *, '建筑' FROM 费用_其他项目表;") +
                    "INSERT INTO 费用_其他项目表专业 VALUES (1, '暂列金额', 1, '其他', '项', '装饰')");
    fixture.Work(
        "INSERT INTO 其他_暂列表 VALUES (1, '', '建筑', '段', '建筑', NULL, ''),"
        " (2, '1', ' 不可预见费 ', '', '', 10000, '备用'), (3, '', '合计', '合计', '', 10000, '');"
        "INSERT INTO 其他_专业表 VALUES (1, '', '专业工程', '项', '', 5000, ''), (2, '1', '幕墙', '', '', 5000, '');"
        "INSERT INTO 其他_承包表 VALUES (1, '1', '发包人发包专业工程', '项', '', 5000, '5', 250, ''),"
        " (2, '1.1', '管理', '', '', 3000, '1.5', 45, ''), (3, '1.2', '配合', '', '', 2000, '', 17.5, '注'),"
        " (4, '', '合计', '合计', '', NULL, '', 312.5, '')");
  }

  std::string Section(const xml_export::ExportContext& job) {
    return fixture.Write(job, "其他项目", xml_export::WriteOtherSection);
  }

  export_test::UnitFixture fixture;
};

TEST_F(OtherItemsTest, OneFeeStandardThatIsTheDefaultGetsItsDetailsInBothPasses) {
  HostRows();
  fixture.FeeTable("建筑", "专业_建筑", 100);
  fixture.DefaultFeeTable("建筑");
  for (BidFormMode mode : {BidFormMode::ControlPrice, BidFormMode::Tender}) {
    const std::string name = mode == BidFormMode::Tender ? "tender" : "control_price";
    EXPECT_EQ(fixtures::CompareWithGolden("export_rules/other_items_default_" + name + ".txt",
                                          Section(fixture.Job(mode))),
              "");
  }
}

TEST_F(OtherItemsTest, SeveralFeeStandardsGetDetailsOnlyInTheDefaultsPass) {
  HostRows();
  fixture.FeeTable("建筑", "专业_建筑", 100);
  fixture.FeeTable("装饰", "专业_装饰", 50);
  fixture.DefaultFeeTable("装饰");
  // The 段 row naming 建筑 keeps the first 暂列金额 detail out of every pass; the one after a 段 row
  // naming 装饰 is written in the 装饰 pass only.
  fixture.Work("INSERT INTO 其他_暂列表 VALUES (4, '', '装饰', '段', '装饰', NULL, ''),"
               " (5, '2', '装饰预留', '', '', 300, '')");
  auto job = fixture.Job(BidFormMode::ControlPrice);
  job.new_standard = true;
  EXPECT_EQ(fixtures::CompareWithGolden("export_rules/other_items_several_new_standard.txt", Section(job)), "");
}

TEST_F(OtherItemsTest, AMissingDetailListLeavesTheSectionEmpty) {
  fixture.Work("DROP TABLE 其他_专业表");
  fixtures::ScriptedUi ui;
  EXPECT_EQ(Section(fixture.Job(BidFormMode::Bid)), "其他项目\n");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"打开库出错"});
}

TEST_F(OtherItemsTest, ABidOfATenderUnitWritesTheTendersRowsWithTheBidsAmounts) {
  HostRows();
  fixture.FeeList("1", "建筑工程|建筑");
  fixture.DefaultFeeTable("建筑");
  fixture.Summary("INSERT INTO 费用_专业汇总表 VALUES (1, ' 计日工 ', 2025)");
  fixture.Summary("INSERT INTO 费用_其他项目表 VALUES (8, '材料暂估价', 640, '其他', '项')");
  fixture.Work(
      "CREATE TABLE 招标_其他项目(Sort REAL, 专业取费 TEXT, 序号 TEXT, 名称 TEXT, 费用代号 TEXT, 单位 TEXT,"
      " 费用类别 INTEGER, 计算基数 TEXT, 合价 REAL, 费率 REAL, 备注 TEXT);"
      "INSERT INTO 招标_其他项目 VALUES"
      " (1, '工程总价', '1', '暂列金额', 'A1', '项', 2, '1000元', 1000, 100, ' 备 '),"
      " (2, '工程总价', '1.2', '不可预见费', 'A12', '元', 0, '500', 500, 100, ''),"
      " (3, '工程总价', '1.2.1', '其中', 'A121', '元', NULL, '200', 200, NULL, ''),"
      " (4, '工程总价', '2', '总承包服务费', 'A2', '项', 7, '0', 0, 3, ''),"
      " (5, '工程总价', '2.1', '管理', 'A21', '元', 0, '0', 0, 0, ''),"
      " (6, '工程总价', '3', '材料暂估价', 'A3', '项', 4, '0', 0, 0, ''),"
      " (7, '工程总价', '4', '计日工', 'A4', '项', 9, '0', 0, 0, ''),"
      " (8, '工程总价', '4.1.1.1', '深层', 'A4111', '项', 0, '0', 0, 0, ''),"
      " (9, ' 建筑 ', '1', '总承包服务费', 'B1', '项', 7, '0', 0, 0, ''),"
      " (10, '装饰', '1', '暂列金额', 'C1', '项', 2, '9', 9, 0, '')");
  EXPECT_EQ(fixtures::CompareWithGolden("export_rules/other_items_tender_rows.txt",
                                        Section(fixture.Job(BidFormMode::Bid))),
            "");
}

// A fee standard whose ID is 0 takes, like the unit as a whole, the rows the tender filed under 工程总价
// and the whole unit's amounts (材料暂估价 from 费用_其他项目表, 计日工 from 费用_专业汇总表).
TEST_F(OtherItemsTest, ABidPassWithIdZeroWritesTheTendersWholeUnitRows) {
  HostRows();
  fixture.FeeList("0", "建筑工程|建筑");
  fixture.FeeList("2", "装饰工程|装饰");
  fixture.DefaultFeeTable("建筑");
  fixture.Summary("INSERT INTO 费用_专业汇总表 VALUES (1, ' 计日工 ', 2025)");
  fixture.Summary("INSERT INTO 费用_其他项目表 VALUES (8, '材料暂估价', 640, '其他', '项')");
  fixture.Work(
      "CREATE TABLE 招标_其他项目(Sort REAL, 专业取费 TEXT, 序号 TEXT, 名称 TEXT, 费用代号 TEXT, 单位 TEXT,"
      " 费用类别 INTEGER, 计算基数 TEXT, 合价 REAL, 费率 REAL, 备注 TEXT);"
      "INSERT INTO 招标_其他项目 VALUES"
      " (1, '工程总价', '1', '材料暂估价', 'A1', '项', 4, '0', 0, 0, ''),"
      " (2, '工程总价', '2', '计日工', 'A2', '项', 9, '0', 0, 0, ''),"
      " (3, '建筑', '1', '暂列金额', 'B1', '项', 2, '7', 7, 0, ''),"
      " (4, '装饰', '1', '暂列金额', 'C1', '项', 2, '9', 9, 0, '')");
  const std::string whole_unit =
      "    其他项目明细 序号=\"1\" 名称=\"材料暂估价\" 费用代号=\"A1\" 单位=\"项\" 计算基数=\"640\" 费率=\"0\" 合价=\"640\" 备注=\"\" 费用类别=\"4\"\n"
      "    其他项目明细 序号=\"2\" 名称=\"计日工\" 费用代号=\"A2\" 单位=\"项\" 计算基数=\"2025\" 费率=\"0\" 合价=\"2025\" 备注=\"\" 费用类别=\"9\"\n";
  EXPECT_EQ(Section(fixture.Job(BidFormMode::Bid)),
            "其他项目\n"
            "  其他项目分部 取费标准ID=\"0\"\n" + whole_unit +
            "  其他项目分部 取费标准ID=\"0\"\n" + whole_unit +
            "  其他项目分部 取费标准ID=\"2\"\n"
            "    其他项目明细 序号=\"1\" 名称=\"暂列金额\" 费用代号=\"C1\" 单位=\"项\" 计算基数=\"9\" 费率=\"0\" 合价=\"9\" 备注=\"\" 费用类别=\"2\"\n");
}

}  // namespace
