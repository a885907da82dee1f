#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "bidform/import_context.h"
#include "common/db_helpers.h"
#include "common/table_defs.h"
#include "fixtures/query_rows.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/unit_import.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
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

// The rows are copied in the order ORDER BY "Sort", rowid gives, whatever the stored Sort values are:
// in rowid order or not, NULLs, ties, numbers at the ends of the integer range, texts and blobs.
TEST(CopyRowsToSummaries, CopiesInTheOrderSQLiteSortsTheSortColumn) {
  const std::vector<std::vector<const char*>> cases = {
      {"NULL", "NULL", "1", "1.0", "1.5", "2", "2"},
      {"9007199254740992.0", "9007199254740993", "9007199254740993.0"},
      {"9007199254740993", "9007199254740992.0"},
      {"-9223372036854775808", "-9.3e18", "9223372036854775807", "9.3e18"},
      {"1", "NULL", "0.5"},
      {"3", "2", "1"},
      {"1", "'2'", "x'00'", "'10'"},
      {"'a'", "1"},
  };
  for (const auto& sorts : cases) {
    fixtures::UnitImport unit;
    auto& work = unit.import().SqConDw;
    work.exec(R"(DELETE FROM "清单表")");
    for (size_t i = 0; i < sorts.size(); ++i)
      work.exec(std::string(R"(INSERT INTO "清单表" ("Sort","Mark","名称") VALUES ()") + sorts[i] + ",'项','r" +
                std::to_string(i) + "')");
    const Rows expected = fixtures::QueryRows(work, R"(SELECT "名称" FROM "清单表" ORDER BY "Sort", rowid)");
    SummaryTarget target(unit, "预算_分部和措施表");
    int counter = 0;
    bidform::CopyRowsToSummaries(work, "清单表", {&target.rows, &counter}, {});
    SCOPED_TRACE(sorts.front());
    EXPECT_EQ(target.Read({"名称"}), expected);
  }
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

// Every cell of a table as SQL quotes it (its type and every digit of a number), in rowid order.
Rows QuotedCells(const std::string& file, const std::string& table) {
  platform::db::Connection connection;
  connection.open(file, platform::db::OpenMode::kReadOnly);
  std::string cells;
  auto columns = connection.prepare("SELECT name FROM pragma_table_info(?)");
  columns.bind(1, table);
  while (columns.step())
    cells += (cells.empty() ? "quote(" : ",quote(") + platform::db::QuoteIdentifier(columns.column(0).as_text()) + ")";
  Rows rows;
  auto select =
      connection.prepare("SELECT " + cells + " FROM " + platform::db::QuoteIdentifier(table) + " ORDER BY rowid");
  while (select.step()) {
    rows.emplace_back();
    for (int i = 0; i < select.column_count(); ++i) rows.back().push_back(select.column(i).as_text());
  }
  return rows;
}

std::vector<std::string> Issues(const platform::db::DataSet& rows) {
  std::vector<std::string> issues;
  for (const auto& issue : rows.conversion_issues()) issues.push_back(issue.field + "=" + issue.text);
  std::sort(issues.begin(), issues.end());
  return issues;
}

// The import copies the summary inside SQLite; it must store what the copy row by row through the data
// set stores: the same types and every bit of each number (a number read back from fifteen digits, a
// text in a number column, a blob, no value), the same pre-tax split and Sort, the same issues.
TEST(CopyRowsToSummariesIn, StoresWhatTheCopyRowByRowStores) {
  fixtures::UnitImport unit;
  auto& work = unit.import().SqConDw;
  work.exec(R"(DELETE FROM "清单表")");
  work.exec(
      R"(INSERT INTO "清单表" ("Sort","OO","编号","名称","单位","工程量","汇总_综合单价","汇总_综合合价",)"
      R"("汇总_暂估价","材料","材料费") VALUES )"
      R"((NULL,NULL,'','丙',X'',-7,NULL,NULL,NULL,3.25,99999999999999999),)"
      R"((1,7,X'41','乙',7,12.5,123456789012345678,0.1,1e300,'料',1.0/3),)"
      R"((2,' 8 ',12.25,'税前项目','',1.0/3,2,'abc',NULL,12,1e-5),)"
      R"((3,'1.2.3',NULL,'甲',NULL,0.30000000000000004,1e20,-0.0,5e-324,NULL,'x'))");

  const std::string by_row_file = unit.unit_dir() + "\\逐行.DB";
  const std::string in_sql_file = unit.unit_dir() + "\\一次.DB";
  for (const std::string& file : {by_row_file, in_sql_file})
    for (const char* table : {"预算_分部和措施表", "预算_税前表"}) CreateTableBySpec(file, table, "分部汇总");

  platform::db::Connection by_row;
  by_row.open(by_row_file);
  platform::db::DataSet by_row_divisions, by_row_pre_tax;
  by_row_divisions.open_table(by_row, "预算_分部和措施表", "Sort");
  by_row_pre_tax.open_table(by_row, "预算_税前表", "Sort");
  int by_row_counters[] = {1, 4};
  bidform::CopyRowsToSummaries(work, "清单表", {&by_row_divisions, &by_row_counters[0]},
                               {&by_row_pre_tax, &by_row_counters[1]});

  platform::db::Connection in_sql;
  in_sql.open(in_sql_file);
  in_sql.attach(unit.work_db(), "源", platform::db::OpenMode::kReadOnly);
  platform::db::DataSet in_sql_divisions, in_sql_pre_tax;
  in_sql_divisions.open_table(in_sql, "预算_分部和措施表", "Sort");
  in_sql_pre_tax.open_table(in_sql, "预算_税前表", "Sort");
  int in_sql_counters[] = {1, 4};
  EXPECT_TRUE(bidform::CopyRowsToSummariesIn(in_sql, "源", "清单表", {&in_sql_divisions, &in_sql_counters[0]},
                                             {&in_sql_pre_tax, &in_sql_counters[1]}));

  EXPECT_EQ(in_sql_counters[0], by_row_counters[0]);
  EXPECT_EQ(in_sql_counters[1], by_row_counters[1]);
  for (const char* table : {"预算_分部和措施表", "预算_税前表"}) {
    SCOPED_TRACE(table);
    const Rows expected = QuotedCells(by_row_file, table);
    EXPECT_EQ(expected.size(), 2u);
    EXPECT_EQ(QuotedCells(in_sql_file, table), expected);
  }
  EXPECT_FALSE(Issues(by_row_pre_tax).empty());
  EXPECT_EQ(Issues(in_sql_divisions), Issues(by_row_divisions));
  EXPECT_EQ(Issues(in_sql_pre_tax), Issues(by_row_pre_tax));

  // A table the unit lacks copies nothing; rows whose Sort order is not their rowid order are left to
  // the copy row by row.
  const bidform::SummaryTarget divisions{&in_sql_divisions, &in_sql_counters[0]};
  EXPECT_TRUE(bidform::CopyRowsToSummariesIn(in_sql, "源", "没有的表", divisions, {}));
  work.exec(R"(UPDATE "清单表" SET "Sort"=-"Sort")");
  EXPECT_FALSE(bidform::CopyRowsToSummariesIn(in_sql, "源", "清单表", divisions, {}));
  EXPECT_EQ(in_sql_counters[0], by_row_counters[0]);
  EXPECT_EQ(QuotedCells(in_sql_file, "预算_分部和措施表").size(), 2u);
}

// A quantity that is no number stays in the summary as written, on both copies, so that the export
// names the item it leaves out; a price that is no number is still not taken.
TEST(CopyRowsToSummaries, AQuantityThatIsNoNumberStaysAsWritten) {
  fixtures::UnitImport unit;
  auto& work = unit.import().SqConDw;
  work.exec(R"(DELETE FROM "清单表")");
  work.exec(R"(INSERT INTO "清单表" ("Sort","Mark","编号","工程量","汇总_综合单价") VALUES )"
            R"((1,'项','a','12 m3','abc'),(2,'定额','b','１２',1),(3,'项','c',' 2.5 ',1),(4,'项','d','',1))");
  const Rows expected = {{"'12 m3'", "NULL"}, {"'１２'", "1.0"}, {"2.5", "1.0"}, {"NULL", "1.0"}};
  const std::vector<std::string> issues = {"综合单价=abc"};

  SummaryTarget by_row(unit, "预算_分部和措施表");
  int counter = 0;
  bidform::CopyRowsToSummaries(work, "清单表", {&by_row.rows, &counter}, {});
  EXPECT_EQ(Issues(by_row.rows), issues);

  const std::string in_sql_file = unit.unit_dir() + "\\一次.DB";
  CreateTableBySpec(in_sql_file, "预算_分部和措施表", "分部汇总");
  platform::db::Connection in_sql;
  in_sql.open(in_sql_file);
  in_sql.attach(unit.work_db(), "源", platform::db::OpenMode::kReadOnly);
  platform::db::DataSet in_sql_rows;
  in_sql_rows.open_table(in_sql, "预算_分部和措施表", "Sort");
  int in_sql_counter = 0;
  EXPECT_TRUE(bidform::CopyRowsToSummariesIn(in_sql, "源", "清单表", {&in_sql_rows, &in_sql_counter}, {}));
  EXPECT_EQ(Issues(in_sql_rows), issues);

  for (const std::string& file : {by_row.file, in_sql_file}) {
    SCOPED_TRACE(file);
    platform::db::Connection summary;
    summary.open(file, platform::db::OpenMode::kReadOnly);
    auto select = summary.prepare(
        R"(SELECT quote("工程量"), quote("综合单价") FROM "预算_分部和措施表" ORDER BY rowid)");
    Rows cells;
    while (select.step()) cells.push_back({select.column(0).as_text(), select.column(1).as_text()});
    EXPECT_EQ(cells, expected);
  }
}

}  // namespace
