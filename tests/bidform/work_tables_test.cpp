#include <gtest/gtest.h>

#include <filesystem>

#include "common/db_helpers.h"
#include "common/table_defs.h"
#include "fixtures/query_rows.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/unit_import.h"
#include "platform/db/value.h"
#include "platform/text.h"

namespace {

TEST(EnsureWorkTables, GivesTheUnitEveryWorkAndTenderTable) {
  fixtures::UnitImport unit;
  for (const char* table : {"清单表", "措施表", "其他_暂列表", "其他_承包表", "其他_计日工", "其他_专业表",
                            "工料机", "招标_承包人材料", "招标_发包人材料", "招标_甲评材料", "招标_暂估材料",
                            "招标费率表", "招标_费用汇总", "招标_总价措施", "招标_其他项目", "招标_计日工"}) {
    SCOPED_TRACE(table);
    EXPECT_TRUE(DbTableExists(unit.work_db(), table));
  }
  EXPECT_TRUE(unit.import().SqConDw.is_open());
  // 措施表 is laid out as the template's 清单表.
  EXPECT_EQ(unit.Rows("措施表", {"名称"}).size(), unit.Rows("清单表", {"名称"}).size());
}

TEST(EnsureWorkTables, KeepsAWorkTableTheUnitHasAndEmptiesTheTenderTables) {
  fixtures::UnitImport unit;
  unit.import().SqConDw.exec(R"(INSERT INTO "清单表" ("名称") VALUES ('旧行'))");
  unit.import().SqConDw.exec(R"(INSERT INTO "招标_计日工" ("名称") VALUES ('旧行'))");
  bidform::EnsureWorkTables(unit.import(), unit.work_db());
  EXPECT_EQ(unit.Rows("清单表", {"名称"}, "").back(), std::vector<std::string>{"旧行"});
  EXPECT_TRUE(unit.Rows("招标_计日工", {"名称"}).empty());
}

}  // namespace

namespace {

using Rows = std::vector<std::vector<std::string>>;

// A row of a bill table as the section importers leave it.
struct BillRow {
  double sort;
  const char* mark;
  const char* fee_code;  // 取费信息
  const char* name;
};

void FillBillTable(fixtures::UnitImport& unit, const std::string& table, const std::vector<BillRow>& rows) {
  auto& db = unit.import().SqConDw;
  db.exec("DELETE FROM " + platform::db::QuoteIdentifier(table));
  for (const auto& row : rows)
    db.execute("INSERT INTO " + platform::db::QuoteIdentifier(table) +
                   R"( ("Sort","Mark","取费信息","名称") VALUES (?,?,?,?))",
               {row.sort, row.mark, row.fee_code, row.name});
}

// The demo mapping names the sections of the fee tables 建筑工程 and 土石方工程; 无对照 has none.
TEST(InsertSectionRows, PutsANamedSectionRowBeforeEachRunOfOneFeeStandard) {
  struct Case {
    const char* what;
    std::vector<BillRow> rows;
    Rows expected;  // Sort, Mark, 名称 in Sort order
  } cases[] = {
      {"a section begun by a division takes the items and divisions of its fee code",
       {{1, "部", "建筑工程", "A"},
        {2, "项", "建筑工程", "i1"},
        {3, "定额", "", "q"},
        {4, "项", "建筑工程", "i2"},
        {5, "部", "建筑工程", "B"},
        {6, "项", "土石方工程", "i3"}},
       {{"1", "段", "建筑装饰装修工程部分"},
        {"2", "部", "A"},
        {"3", "项", "i1"},
        {"4", "定额", "q"},
        {"5", "项", "i2"},
        {"6", "部", "B"},
        {"7", "段", "土石方工程部分"},
        {"8", "项", "i3"}}},
      {"a division after a section begun by items begins a new one",
       {{1, "项", "建筑工程", "i1"}, {2, "项", "建筑工程", "i2"}, {3, "部", "建筑工程", "D"}},
       {{"1", "段", "建筑装饰装修工程部分"},
        {"2", "项", "i1"},
        {"3", "项", "i2"},
        {"4", "段", "建筑装饰装修工程部分"},
        {"5", "部", "D"}}},
      {"earlier section rows go except the pre-tax one; an unmapped code gives an unnamed section",
       {{1, "段", "", "旧段"},
        {2, "项", "建筑工程", "i1"},
        {3, "段", "", "税前项目"},
        {4, "项", "无对照", "i2"}},
       {{"2", "段", "建筑装饰装修工程部分"},
        {"3", "项", "i1"},
        {"4", "段", "税前项目"},
        {"5", "段", ""},
        {"6", "项", "i2"}}},
      {"a run at Sort 7 moves every row from 7 on, ties and fractions included",
       {{7, "项", "建筑工程", "i1"},
        {7.5, "描述", "", "d"},
        {9, "项", "土石方工程", "i2"},
        {9, "定额", "", "q"}},
       {{"7", "段", "建筑装饰装修工程部分"},
        {"8", "项", "i1"},
        {"8.5", "描述", "d"},
        {"10", "段", "土石方工程部分"},
        {"11", "项", "i2"},
        {"11", "定额", "q"}}},
      {"no divisions or items: only the old section rows go",
       {{1, "段", "", "旧段"}, {2, "定额", "", "q"}},
       {{"2", "定额", "q"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fixtures::UnitImport unit;
    FillBillTable(unit, "清单表", c.rows);
    bidform::InsertSectionRows(unit.import(), unit.work_db(), "清单表");
    EXPECT_EQ(unit.Rows("清单表", {"Sort", "Mark", "名称"}), c.expected);

    // The bill import leaves the room while it writes, before the summary reads the table (old
    // section rows still in it); the rows end as they do when InsertSectionRows makes the room.
    SCOPED_TRACE("room left by the import");
    fixtures::UnitImport room_left;
    FillBillTable(room_left, "清单表", c.rows);
    bidform::LeaveRoomForSectionRows(room_left.import().SqConDw, "清单表");
    bidform::InsertSectionRows(room_left.import(), room_left.work_db(), "清单表",
                               bidform::SectionRoom::kLeftByTheImport);
    EXPECT_EQ(room_left.Rows("清单表", {"Sort", "Mark", "名称"}), c.expected);
  }
}

TEST(InsertSectionRows, ASectionNameFromTheMappingIsBoundNotSpliced) {
  fixtures::UnitImport unit;
  fixtures::WriteFile(std::filesystem::path(unit.root_folder()) / "集成工具" / "GxZb.QnSys",
                      platform::Utf8ToCp936("[岚拓取费对应岚拓段名]\r\n怪=x'),(1,'y\r\n"));
  FillBillTable(unit, "清单表", {{1, "项", "怪", "i"}});
  bidform::InsertSectionRows(unit.import(), unit.work_db(), "清单表");
  EXPECT_EQ(unit.Rows("清单表", {"Sort", "Mark", "名称"}),
            (Rows{{"1", "段", "x'),(1,'y"}, {"2", "项", "i"}}));
}

// A summary table of the unit's summary database, open for appending as the unit import holds it.
struct SummaryTarget {
  explicit SummaryTarget(const fixtures::UnitImport& unit, const std::string& table)
      : file(unit.unit_dir() + "\\汇总库.DB") {
    CreateTableBySpec(file, table, "分部汇总");
    connection.open(file);
    rows.open_table(connection, table, "Sort");
  }
  Rows Read(const std::vector<std::string>& columns) { return fixtures::ColumnTexts(rows, columns); }
  std::string file;
  platform::db::Connection connection;
  platform::db::DataSet rows;
};

TEST(CopyRowsToSummary, NumbersOnFromTheCounterAndSplitsAtTheFirstPreTaxRow) {
  fixtures::UnitImport unit;
  FillBillTable(unit, "清单表",
                {{1, "部", "", "A"}, {2, "项", "", "a1"}, {3, "段", "", "税前项目"}, {4, "项", "", "t1"}});
  FillBillTable(unit, "措施表", {{1, "项", "", "m1"}, {2, "项", "", "m2"}});
  SummaryTarget divisions(unit, "预算_分部和措施表");
  int counter = 1;  // after the class row
  bidform::CopyRowsToSummary(divisions.rows, unit.work_db(), "清单表", counter, 0);
  EXPECT_EQ(counter, 3);
  bidform::CopyRowsToSummary(divisions.rows, unit.work_db(), "措施表", counter, 0);
  EXPECT_EQ(counter, 5);
  EXPECT_EQ(divisions.Read({"Sort", "名称"}), (Rows{{"2", "A"}, {"3", "a1"}, {"4", "m1"}, {"5", "m2"}}));

  SummaryTarget pre_tax(unit, "预算_税前表");
  counter = 0;
  bidform::CopyRowsToSummary(pre_tax.rows, unit.work_db(), "清单表", counter, 1);
  EXPECT_EQ(pre_tax.Read({"Sort", "名称"}), (Rows{{"1", "税前项目"}, {"2", "t1"}}));
}

// The import reads 清单表 once for both summary tables; rows whose rowids do not run in Sort order
// are copied in Sort order all the same.
TEST(CopyRowsToSummaries, FillsBothPartsInSortOrderFromOneRead) {
  fixtures::UnitImport unit;
  FillBillTable(unit, "清单表",
                {{4, "项", "", "t1"}, {2, "项", "", "a1"}, {3, "段", "", "税前项目"}, {1, "部", "", "A"}});
  SummaryTarget divisions(unit, "预算_分部和措施表");
  SummaryTarget pre_tax(unit, "预算_税前表");
  int division_counter = 0;
  int pre_tax_counter = 0;
  bidform::CopyRowsToSummaries(unit.work_db(), "清单表", {&divisions.rows, &division_counter},
                               {&pre_tax.rows, &pre_tax_counter});
  EXPECT_EQ(divisions.Read({"Sort", "名称"}), (Rows{{"1", "A"}, {"2", "a1"}}));
  EXPECT_EQ(pre_tax.Read({"Sort", "名称"}), (Rows{{"1", "税前项目"}, {"2", "t1"}}));

  // Only the pre-tax part, of rows in rowid order: the copy starts at its first row.
  FillBillTable(unit, "清单表", {{1, "部", "", "A"}, {2, "段", "", "税前项目"}, {3, "项", "", "t1"}});
  bidform::CopyRowsToSummaries(unit.work_db(), "清单表", {}, {&pre_tax.rows, &pre_tax_counter});
  EXPECT_EQ(pre_tax_counter, 4);
  EXPECT_EQ(pre_tax.Read({"Sort", "名称"}),
            (Rows{{"1", "税前项目"}, {"2", "t1"}, {"3", "税前项目"}, {"4", "t1"}}));
}

TEST(CopyRowsToSummary, WithoutPreTaxRowsEverythingIsBeforeThePreTaxPart) {
  fixtures::UnitImport unit;
  FillBillTable(unit, "清单表", {{1, "项", "", "a1"}, {2, "项", "", "a2"}});
  SummaryTarget target(unit, "预算_分部和措施表");
  int counter = 0;
  bidform::CopyRowsToSummary(target.rows, unit.work_db(), "清单表", counter, 1);
  EXPECT_EQ(counter, 0);
  bidform::CopyRowsToSummary(target.rows, unit.work_db(), "清单表", counter, 0);
  EXPECT_EQ(counter, 2);
  // A table the unit lacks writes nothing.
  bidform::CopyRowsToSummary(target.rows, unit.work_db(), "没有的表", counter, 0);
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(target.rows.record_count(), 2);
}

TEST(CopyRowsToSummary, MapsTheBillColumnsOntoTheSummaryColumns) {
  fixtures::UnitImport unit;
  unit.import().SqConDw.exec(R"(DELETE FROM "清单表")");
  unit.import().SqConDw.exec(
      R"(INSERT INTO "清单表" ("Sort","OO","编号","名称","单位","工程量","Mark","附注信息","汇总_综合单价",)"
      R"("汇总_综合合价","汇总_暂估价","材料","汇总_人工费","材料费","汇总_材料费","主材费","汇总_机械费",)"
      R"("汇总_管理费","汇总_利润") VALUES (1,7,'010101001001','土方','m3','12.5','项','注',)"
      R"(10,125,3,'材料行',1.1,2.2,99,3.3,4.4,5.5,6.6))");
  SummaryTarget target(unit, "预算_分部和措施表");
  int counter = 0;
  bidform::CopyRowsToSummary(target.rows, unit.work_db(), "清单表", counter, 0);
  EXPECT_EQ(target.Read({"Sort", "序号", "编号", "名称", "单位", "工程量", "Mark", "附注信息", "综合单价",
                         "综合合价", "合价_暂估价", "材料", "人工费", "附材费", "主材费", "机械费", "管理费",
                         "利润", "暂估价"}),
            (Rows{{"1", "7", "010101001001", "土方", "m3", "12.5", "项", "注", "10", "125", "3", "材料行",
                   "1.1", "2.2", "3.3", "4.4", "5.5", "6.6", "3"}}));
}

}  // namespace
