// The indicator driver: the family chosen by the quota rule, the values taken from the unit's
// summary tables through the mapping, values kept per unit, and the data faults that stop the export.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "common/ini.h"
#include "export/xml_elements.h"
#include "fixtures/scratch_folder.h"
#include "indicators/indicator_driver.h"
#include "platform/db/connection.h"
#include "unitdata/unit_data.h"

namespace {

// A program folder with a mapping file and units whose 000.GC and 汇总库.DB the test fills.
class DriverFixture {
 public:
  // The root ends in a slash because the paths below are joined by plain concatenation, and the
  // 集成工具 folder is made first so that Mapping has a place for GxZb.QnSys.
  DriverFixture() : root_(scratch_.text() + "/") { std::filesystem::create_directories(scratch_.path() / "集成工具"); }

  void Mapping(std::string_view section, std::string_view key, std::string_view value) {
    IniWriteString(root_ + "集成工具/GxZb.QnSys", section, key, value);
  }
  // Creates the folder on each call although it is const; create_directories accepts a folder that
  // is already there, so the same unit may be asked for repeatedly.
  std::string UnitDir(std::string_view unit) const {
    const std::string dir = root_ + "用户文件/P1/" + std::string(unit);
    std::filesystem::create_directories(dir);
    return dir;
  }
  // Gives the unit the quota rule that picks its family and runs the SQL on its 汇总库.DB. The
  // connection is a local, so it is gone before Write opens the same file.
  void Unit(std::string_view unit, std::string_view quota_rule, std::string_view sql) {
    IniWriteString(UnitDir(unit) + "/000.GC", "工程档案", "定额规则", quota_rule);
    platform::db::Connection db;
    db.open(UnitDir(unit) + "/汇总库.DB");
    db.exec(sql);
  }
  // The unit's indicator block written under a fresh container: its dump and what was used.
  std::string Write(std::string_view unit_no, indicators::UnitIndicators* used = nullptr) const {
    const auto job = xml_export::MakeExportContext(root_, BidFormMode::Bid);
    auto unit = xml_export::PrepareExportUnit(job, UnitDir(unit_no));
    unit->summary_db.open(unit->SummaryDbFile(), platform::db::OpenMode::kReadOnly);
    unit->tax_method_suffix = "_一般计税法";
    auto document = platform::xml::Document::New();
    auto container = document.SetRoot("指标分析2013");
    auto result = indicators::WriteIndicators(job, *unit, container, "2026-12-14");
    if (used) *used = std::move(result);
    return xml_export::CanonicalDump(container);
  }

 private:
  // Declared before root_ because members are initialised in declaration order and root_ is built
  // from its path.
  fixtures::ScratchFolder scratch_;
  std::string root_;
};

// The per-area and share columns are TEXT so that a row can hold '3.5%', a bare '%' or an empty
// string, while amounts and quantities are numbers.
constexpr const char* kTables =
    "CREATE TABLE 指标_造价表 (名称 TEXT, 金额 REAL, 单方 TEXT, 占比 TEXT);"
    "CREATE TABLE 指标_工料表 (名称 TEXT, 数量 REAL);";

TEST(IndicatorDriver, FamilyIsTheFirstRowWhoseTextTheRuleContains) {
  // Some rules contain the text of more than one family, which pins the order of the rows:
  // 建筑安装2015 goes to the building family although it contains 安装2015, and 安装2015市政2007 goes to
  // 市政工程, not to 安装工程_2015.
  const std::pair<const char*, const char*> cases[] = {
      {"建筑2013", "土建工程"},          {"拆除2011", "土建工程"},         {"安装拆除2013", "安装工程"},
      {"安装2008", "安装工程"},          {"市政2007", "市政工程"},         {"市政养护2011", "市政工程"},
      {"园林养护2010", "园林工程"},      {"仿古2013", "园林工程"},         {"市政2014", "市政工程_2014"},
      {"广西市政2014修订", "市政工程_2014"}, {"安装2015", "安装工程_2015"}, {"建筑安装2015", "土建工程"},
      {"安装2015市政2007", "市政工程"}};
  for (const auto& [rule, element] : cases) {
    const auto* family = indicators::FamilyOfQuotaRule(rule);
    ASSERT_NE(family, nullptr) << rule;
    EXPECT_EQ(family->element, element) << rule;
  }
  EXPECT_EQ(indicators::FamilyOfQuotaRule(""), nullptr);
  EXPECT_EQ(indicators::FamilyOfQuotaRule("安装2013"), nullptr);
}

TEST(IndicatorDriver, ValuesComeFromTheFirstNamedRowWithoutPercentSigns) {
  DriverFixture f;
  f.Unit("11", "建筑2013",
         std::string(kTables) +
             "INSERT INTO 指标_造价表 VALUES ('工程总造价', 1234.56, NULL, '3.5%'), ('工程总造价', 9, '9', '9'),"
             " ('人工费', 12, '%', '');"
             "INSERT INTO 指标_工料表 VALUES ('人工', 88.5), ('工程总造价', 7);");
  f.Mapping("建筑造价指标分析", "sZj1", "工程总造价:金额");
  f.Mapping("建筑造价指标分析", "sZj2", "工程总造价:单方");
  f.Mapping("建筑造价指标分析", "sZj3", "工程总造价:占比");
  f.Mapping("建筑造价指标分析", "sRgf3", "人工费:单方");
  f.Mapping("建筑造价指标分析", "sGf1", "没有这一行:金额");
  f.Mapping("建筑造价指标分析", "sLr1", "工程总造价:金额");
  f.Mapping("建筑工料指标分析", "Zy27_1", "人工:数量");
  f.Mapping("建筑工料指标分析", "sLr1", "工程总造价:数量");  // the resource section runs second
  indicators::UnitIndicators used;
  const std::string dump = f.Write("11", &used);
  EXPECT_EQ(used.values.Stored("sZj1"), "1234.56");
  // A NULL cell and a bare '%' are both kept as empty text, whereas a mapping line whose row does
  // not exist, as for sGf1, gives "0".
  EXPECT_EQ(used.values.Stored("sZj2"), "");
  EXPECT_EQ(used.values.Stored("sZj3"), "3.5");
  EXPECT_EQ(used.values.Stored("sRgf3"), "");
  EXPECT_EQ(used.values.Stored("sGf1"), "0");
  // Both sections map sLr1: the cost section finds 1234.56 for it first, then the resource section
  // replaces that with 7.
  EXPECT_EQ(used.values.Stored("sLr1"), "7");
  EXPECT_EQ(used.values.Stored("Zy27_1"), "88.5");
  EXPECT_NE(dump.find("工程总造价 金额=\"1234.56\" 单方造价=\"0\" 占总造价比例=\"3.5\""), std::string::npos) << dump;
  EXPECT_NE(dump.find("人工费 金额=\"0\" 单方造价=\"0\" 占总造价比例=\"0\""), std::string::npos);
  EXPECT_NE(dump.find("人工 总工料量=\"88.5\""), std::string::npos);
  // rfind from position 0 can match at the very start alone, so this pins the first three levels:
  // container, family, overview element.
  EXPECT_EQ(dump.rfind("指标分析2013\n  土建工程\n    土建工程概况 ", 0), 0u) << dump;
}

// A stored amount reads in the general number form: plain from 0.00001 up, exponent below and from 1E15.
TEST(IndicatorDriver, StoredAmountsReadInTheGeneralNumberForm) {
  struct Case {
    const char* stored;
    const char* value;
  };
  // The literal goes into the SQL without quotes and so arrives as a number: 12.50 loses its
  // trailing zero, and 0.000001 is the case just below the limit.
  const Case cases[] = {{"0.00005", "0.00005"},
                        {"0.00001", "0.00001"},
                        {"0.000001", "1E-6"},
                        {"1E20", "1E20"},
                        {"12.50", "12.5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // A new folder for each case, because running CREATE TABLE again on the same 汇总库.DB would
    // fail.
    DriverFixture f;
    f.Unit("11", "建筑2013",
           std::string(kTables) + "INSERT INTO 指标_造价表 VALUES ('工程总造价', " + c.stored +
               ", NULL, NULL);");
    f.Mapping("建筑造价指标分析", "sZj1", "工程总造价:金额");
    indicators::UnitIndicators used;
    f.Write("11", &used);
    EXPECT_EQ(used.values.Stored("sZj1"), c.value);
  }
}

TEST(IndicatorDriver, ValuesOfOneUnitDoNotReachTheNext) {
  DriverFixture f;
  f.Unit("11", "建筑2013", std::string(kTables) + "INSERT INTO 指标_造价表 VALUES ('规费', 500, '', '');");
  // Unit 12 has empty tables and its own section does not map sGf1, so a 500 in its 规费 would have
  // to come from unit 11.
  f.Unit("12", "安装2008", kTables);
  f.Mapping("建筑造价指标分析", "sGf1", "规费:金额");
  f.Mapping("安装造价指标分析", "sZj1", "工程总造价:金额");
  EXPECT_NE(f.Write("11").find("规费 金额=\"500\""), std::string::npos);
  const std::string second = f.Write("12");
  EXPECT_NE(second.find("安装工程\n"), std::string::npos);
  EXPECT_NE(second.find("规费 金额=\"0\""), std::string::npos) << second;
  // Three steps up from 用户文件/P1/12 is the program folder, where no values file may be left behind.
  EXPECT_FALSE(std::filesystem::exists(f.UnitDir("12") + "/../../../标准经济指标分析.ini"));
}

TEST(IndicatorDriver, UnknownColumnOrMissingTableStopsBeforeAnythingIsAppended) {
  struct Case {
    const char* sql;
    const char* line;
    const char* message_part;
  };
  const Case cases[] = {
      {kTables, "工程总造价:金额 from x", "汇总库.DB）：表 指标_造价表 缺少列 金额 from x（映射节["},
      {"CREATE TABLE 指标_工料表 (名称 TEXT);", "工程总造价:金额",
       "汇总库.DB）：缺少表 指标_造价表（映射节["}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DriverFixture f;
    f.Unit("11", "建筑2013", c.sql);
    f.Mapping("建筑造价指标分析", "sZj1", c.line);
    try {
      f.Write("11");
      ADD_FAILURE() << "no error";
    } catch (const xml_export::ExportDataError& error) {
      const std::string message = error.what();
      EXPECT_NE(message.find("11"), std::string::npos) << message;
      EXPECT_NE(message.find(c.message_part), std::string::npos) << message;
      EXPECT_NE(message.find("[建筑造价指标分析] “sZj1=" + std::string(c.line) + "”"), std::string::npos) << message;
    }
  }
}

TEST(IndicatorDriver, NoFamilyLeavesTheContainerEmpty) {
  DriverFixture f;
  f.Unit("11", "安装2013", "");  // no family, no tables: nothing is read
  // Comparing the whole dump shows that the container got neither a child nor an attribute.
  EXPECT_EQ(f.Write("11"), "指标分析2013\n");
}

}  // namespace
