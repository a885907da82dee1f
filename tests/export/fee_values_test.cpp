// The fee-value check: configured fees of value 0 in a unit's 预算_系统值 and empty rows of the unit's
// other-item tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export/fee_values.h"
#include "export/project_fixture.h"
#include "fixtures/scripted_ui.h"

namespace {

// Builds a project with one unit in a fixture, runs the fee-value check over its export and
// compares the whole report text. The constructor sets the configured fee names and the project
// tree; SystemValues fills the unit's summary database and OtherItems its work database. Run comes
// last, because it exports what the fixture holds at that moment and hands back the report. An
// empty report means no finding.
class FeeValuesProject {
 public:
  FeeValuesProject() {
    fixture.Mapping("费用检查(预算_系统值)", "费用名称", "安全文明施工费|规费");
    fixture.SummaryRows({});
    fixture.TreeRows({{"", "项目", ""}, {"11", "单位甲 ", "建筑2013"}});
  }
  // 预算_系统值 of the unit's summary database with (段名, 系统值) rows.
  void SystemValues(const std::string& rows, const std::string& unit = "11", const char* section_column = "段名") {
    // The table is made even when no rows are given, since an empty table and no table lead the
    // check down different paths. A plain CREATE TABLE allows one call per unit.
    fixture.Summary(std::string("CREATE TABLE 预算_系统值 (Sort REAL, ") + section_column + " TEXT, 系统值 TEXT)", unit);
    if (!rows.empty()) fixture.Summary("INSERT INTO 预算_系统值 VALUES " + rows, unit);
  }
  void OtherItems(const std::string& table, const std::string& rows, const std::string& unit = "11") {
    fixture.Work("CREATE TABLE " + table + " (Sort REAL, 编号 TEXT, 名称 TEXT)", unit);
    if (!rows.empty()) fixture.Work("INSERT INTO " + table + " VALUES " + rows, unit);
  }
  std::string Run(BidFormMode mode = BidFormMode::ControlPrice) const {
    return xml_export::CheckFeeValues(*fixture.Export(mode)).report;
  }

  export_test::ProjectFixture fixture;
};

TEST(CheckFeeValues, AConfiguredFeeOfValueZeroIsAFinding) {
  struct Case {
    const char* values;
    bool finding;
  };
  // The first line with the fee's name decides, so 3 followed by 0 is no finding. A value that is
  // empty or not a number counts as 0. The value starts after the first equals sign: 规费=0=1 is a
  // finding, which it would not be if 1 were read.
  const Case cases[] = {
      {"规费=0", true},        {"规费=0.00", true},   {"规费=", true},          {"规费= 0元", true},
      {"规费=12.5", false},    {"规费=abc", true},    {"x=1\r\n规费=0", true},  {"规费=3\r\n规费=0", false},
      {"其他=0", false},       {"", false},           {"规费", false},          // not listed: no finding
      {"规费=0=1", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values);
    FeeValuesProject project;
    project.SystemValues(std::string("(1, '建筑工程', '") + c.values + "')");
    fixtures::ScriptedUi ui;
    EXPECT_EQ(project.Run(), c.finding ? "单位甲  工程【建筑工程】规费  该费用为0值，请检查\r\n" : "");
  }
}

TEST(CheckFeeValues, EachRowLooksItsFeesUpAfreshInTheConfiguredOrder) {
  FeeValuesProject project;
  project.fixture.Mapping("费用检查(预算_系统值)", "费用名称", "规费|ANQUAN");
  // Row 1 lists anquan first, yet the report follows the configured order and ignores case. Rows 2
  // and 4 each lack one fee and must not inherit row 1's 0 for it. The 工程总价汇总表 row gives no
  // finding despite its 0.
  project.SystemValues(
      "(1, '建筑工程', 'anquan=0\r\n规费=0'), (2, '安装工程', '规费=5'), (3, '工程总价汇总表', '规费=0'),"
      "(4, '装饰工程', 'ANQUAN=1')");
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Run(),
            "单位甲  工程【建筑工程】规费  该费用为0值，请检查\r\n"
            "单位甲  工程【建筑工程】ANQUAN  该费用为0值，请检查\r\n");
}

TEST(CheckFeeValues, ABidExportWithAFeeListTestsOnlyTheSectionsItNames) {
  struct Case {
    BidFormMode mode;
    bool fee_list;
    const char* expected;
  };
  const char* both = "单位甲  工程【建筑工程】规费  该费用为0值，请检查\r\n单位甲  工程【安装工程】规费  该费用为0值，请检查\r\n"
                     "单位甲  工程【】规费  该费用为0值，请检查\r\n";
  const Case cases[] = {
      {BidFormMode::Bid, true, "单位甲  工程【建筑工程】规费  该费用为0值，请检查\r\n"},
      {BidFormMode::Bid, false, both},
      {BidFormMode::ControlPrice, true, both},
  };
  for (const Case& c : cases) {
    FeeValuesProject project;
    project.SystemValues("(1, '建筑工程', '规费=0'), (2, '安装工程', '规费=0'), (3, '', '规费=0')");
    // The part after the bar, 建筑工程, is what matches the section name. With the list in a bid, the
    // section with an empty name drops out too; otherwise it is reported as 【】.
    if (c.fee_list) project.fixture.FeeList("1", "房屋建筑|建筑工程");
    fixtures::ScriptedUi ui;
    EXPECT_EQ(project.Run(c.mode), c.expected);
  }
}

TEST(CheckFeeValues, SectionsNamedInMc) {
  FeeValuesProject project;
  project.SystemValues("(1, '建筑工程', '规费=0')", "11", "Mc");
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Run(), "单位甲  工程【建筑工程】规费  该费用为0值，请检查\r\n");
}

TEST(CheckFeeValues, EmptyOtherItemRows) {
  FeeValuesProject project;
  // Fees are configured here, so the table has to exist for the empty-row test to run at all;
  // being empty, it adds no fee finding.
  project.SystemValues("");
  // NULL and blanks both count as empty. Two such rows still give one message for the table.
  project.OtherItems("其他_暂列表", "(1, '  ', NULL), (2, NULL, '  ')");
  project.OtherItems("其他_计日工", "(1, '', '人工')");  // a name: not empty
  project.OtherItems("其他_承包表", "(1, NULL, NULL)");
  // 其他_专业表 is missing: passed over.
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Run(),
            "单位甲  工程...【其他项目】暂列金额明细表有空行，请检查\r\n"
            "单位甲  工程  【其他项目】总承包服务计价表有空行，请检查\r\n");
}

TEST(CheckFeeValues, WithoutSystemValuesAUnitGetsTheEmptyRowTestOnlyWhenNoFeeIsConfigured) {
  for (const char* configured : {"安全文明施工费|规费", " "}) {
    SCOPED_TRACE(configured);
    FeeValuesProject project;
    project.fixture.Mapping("费用检查(预算_系统值)", "费用名称", configured);
    project.OtherItems("其他_专业表", "(1, '', '')");
    fixtures::ScriptedUi ui;
    EXPECT_EQ(project.Run(), std::string(configured) == " " ? "单位甲  工程  【其他项目】专业工程暂估价表有空行，请检查\r\n" : "");
  }
}

TEST(CheckFeeValues, AUnitWithoutDatabasesIsPassedOverAndNoFileIsMade) {
  FeeValuesProject project;
  project.fixture.Mapping("费用检查(预算_系统值)", "费用名称", "");
  const std::string unit_dir = project.fixture.UnitDir("11");
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Run(), "");
  // Looking for the databases must not create them as a side effect of opening.
  EXPECT_FALSE(std::filesystem::exists(unit_dir + "/工程库.DB"));
  EXPECT_FALSE(std::filesystem::exists(unit_dir + "/汇总库.DB"));
}

}  // namespace
