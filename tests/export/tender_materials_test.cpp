// The tender material lists brought up to the units' resources before a bid or control-price export.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "export/project_fixture.h"
#include "export/tender_materials.h"
#include "fixtures/db_test_support.h"
#include "fixtures/scripted_ui.h"

namespace {

constexpr const char* kMaterialColumns = "(Sort REAL, 编号 TEXT(20), 名称 TEXT(60), 预算单价 REAL, 数量 REAL)";

class MaterialsProject {
 public:
  MaterialsProject() {
    fixture.SummaryRows({});
    fixture.TreeRows({{"", "项目", ""}, {"11", "单位甲", "建筑2013"}});
  }
  // Creates the table in the unit's work database with rows of (编号, 名称, 预算单价, 数量), Sort 1, 2 ...
  void Table(const std::string& table, const std::string& values, const std::string& unit = "11") {
    fixture.Work("CREATE TABLE " + table + " " + kMaterialColumns, unit);
    if (!values.empty()) fixture.Work("INSERT INTO " + table + " VALUES " + values, unit);
  }
  std::string Rows(const std::string& table, const std::string& unit = "11") const {
    return dbtest::Sql(fixture.UnitDir(unit) + "/工程库.DB",
                       "SELECT 编号 || '/' || 名称 || ':' || 预算单价 || ',' || 数量 FROM " + table + " ORDER BY Sort");
  }
  xml_export::CheckResult Run() const { return xml_export::CheckTenderMaterials(*fixture.Export(BidFormMode::Bid)); }

  export_test::ProjectFixture fixture;
};

TEST(CheckTenderMaterials, EvaluationMaterialsTakeThePriceOfTheFirstResourceOfTheirTrimmedCode) {
  MaterialsProject project;
  project.Table("工料机", "(1,'001','水泥',300,5), (2,'001','水泥二',310,1), (3,'002','砂',50,8)");
  project.Table("招标_甲评材料", "(1,' 001 ','x',1,1), (2,'003','y',99,1), (3,'002','z',0,7)");
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Run().report, "");
  EXPECT_EQ(project.Rows("招标_甲评材料"), " 001 /x:300.0,1.0|003/y:99.0,1.0|002/z:50.0,7.0");
}

TEST(CheckTenderMaterials, ContractorMaterialsTakeTheFirstResourceOfTheirNameNotYetTaken) {
  MaterialsProject project;
  // 钢筋 A1 twice with the quantities 3 and 8, and A2; 水泥 once; 砂 with a trailing blank.
  project.Table("工料机",
                "(1,'A1','钢筋',4000,3), (2,'A2','钢筋',4100,2), (3,'A1','钢筋',4000,8), (4,'C','水泥',300,5),"
                "(5,'S','砂 ',60,9)");
  project.Table("招标_承包人材料",
                "(1,'','钢筋',1,1), (2,'','钢筋',1,1), (3,'','钢筋',1,1), (4,'','钢筋 ',1,1), (5,'','水泥',1,1),"
                "(6,'','水泥',1,1), (7,'','砂 ',1,1), (8,'','无',1,1)");
  fixtures::ScriptedUi ui;
  project.Run();
  EXPECT_EQ(project.Rows("招标_承包人材料"),
            "/钢筋:4000.0,8.0|"   // the first 钢筋, with the larger quantity of its code
            "/钢筋:4100.0,2.0|"   // the next pair not yet taken
            "/钢筋:4000.0,0.0|"   // every 钢筋 taken: the price of the last one met, no quantity
            "/钢筋 :0.0,0.0|"     // the name as stored finds no resource
            "/水泥:300.0,5.0|/水泥:300.0,0.0|"
            "/砂 :60.0,9.0|"      // found as stored, then compared trimmed
            "/无:0.0,0.0");
}

TEST(CheckTenderMaterials, MissingTablesAndDatabasesArePassedOver) {
  MaterialsProject project;
  project.fixture.TreeRows({{"11", "甲", ""}, {"12", "乙", ""}, {"13", "丙", ""}, {"../14", "外", ""}});
  project.Table("工料机", "(1,'001','水泥',300,5)");  // 11: no 招标_甲评材料
  project.Table("招标_承包人材料", "(1,'','水泥',1,1)");
  project.Table("招标_甲评材料", "(1,'001','水泥',1,1)", "12");  // 12: no 工料机
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Run().report, "");
  EXPECT_EQ(project.Rows("招标_承包人材料"), "/水泥:300.0,5.0");
  EXPECT_EQ(project.Rows("招标_甲评材料", "12"), "001/水泥:1.0,1.0");
  EXPECT_FALSE(std::filesystem::exists(project.fixture.UnitDir("13") + "/工程库.DB"));
  EXPECT_EQ(ui.Messages().size(), 1u);  // the folder name that leaves the project
}

TEST(CheckTenderMaterials, AFailingWriteRollsItsUnitBackAndKeepsTheUnitsBefore) {
  MaterialsProject project;
  project.fixture.TreeRows({{"11", "甲", ""}, {"12", "乙", ""}});
  for (const char* unit : {"11", "12"}) {
    project.Table("工料机", "(1,'001','水泥',300,5)", unit);
    project.Table("招标_甲评材料", "(1,'001','水泥',1,1)", unit);
    project.Table("招标_承包人材料", "(1,'','水泥',1,1), (2,'','坏',1,1)", unit);
  }
  project.fixture.Work(
      "CREATE TRIGGER refuse BEFORE UPDATE ON 招标_承包人材料 WHEN NEW.名称='坏' BEGIN SELECT RAISE(ABORT, 'refused'); END",
      "12");
  fixtures::ScriptedUi ui;
  EXPECT_ANY_THROW(project.Run());
  EXPECT_EQ(project.Rows("招标_甲评材料", "11"), "001/水泥:300.0,1.0");
  EXPECT_EQ(project.Rows("招标_承包人材料", "11"), "/水泥:300.0,5.0|/坏:0.0,0.0");
  EXPECT_EQ(project.Rows("招标_甲评材料", "12"), "001/水泥:1.0,1.0");
  EXPECT_EQ(project.Rows("招标_承包人材料", "12"), "/水泥:1.0,1.0|/坏:1.0,1.0");
}

}  // namespace
