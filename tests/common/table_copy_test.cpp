/*
 * Checks the copying of SQLite tables, whole or structure alone, within a file and across files.
 * Field specs of the form name:type:size describe the columns; the tests read them from a table
 * and create tables from them. The fixture builds one source table, each test copies it or a table
 * of its own, and plain SQL then reads back what arrived. Failures are told apart by their form: a
 * false result, a message or a DbError.
 */
#include "common/table_copy.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/db_helpers.h"
#include "fixtures/db_test_support.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/error.h"

namespace {

namespace fs = std::filesystem;
using dbtest::Columns;
using dbtest::MessagesShownBy;
using dbtest::Sql;

class TableCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A folder name with a double quote: the copy attaches files by bound names.
    fs::create_directories(dir_.path() / "模板\"库");
    source_ = dir_ / "模板\"库/工程库.DB";
    // The ids 5 and 9 would reveal renumbered rows, and the NULL a value turned into 0 or an empty
    // text. The key, NOT NULL and the default are there to be left out by the copy.
    Sql(source_,
        "CREATE TABLE 取费表 (id INTEGER PRIMARY KEY, 编码 TEXT(50) NOT NULL DEFAULT 'x', 费率 REAL, 说明 "
        "TEXT);"
        "INSERT INTO 取费表 VALUES (5, 'A', 1.5, '一'), (9, 'B', NULL, '二');");
  }

  fixtures::ScratchFolder dir_;
  std::string source_;
};

TEST_F(TableCopyTest, FieldSpecsRoundTripThroughCreation) {
  // A size of 0 means that the type is declared without a length.
  const std::vector<std::string> specs = {"编码:TEXT:50",   "工程量:REAL:0", "Sort:REAL:0", "类别:INTEGER:0",
                                          "标志:BOOLEAN:0", "表:BLOB:0",     "备注:TEXT:0"};
  std::string file = dir_ / "a.db";
  ASSERT_TRUE(DbCreateTable(file, "t", specs));
  std::vector<std::string> read;
  // The table was created as "t"; its name is matched without regard to case.
  ASSERT_TRUE(DbFieldSpecs(file, "T", read));
  EXPECT_EQ(read, specs);

  EXPECT_FALSE(DbFieldSpecs(file, "missing", read));
  EXPECT_FALSE(DbFieldSpecs(dir_ / "missing.db", "t", read));
  // Neither failed call may touch the list, so it still holds the specs from the successful read.
  EXPECT_EQ(read, specs);
}

// A column name may hold ":" (the separator of a spec) and still be copied.
TEST_F(TableCopyTest, ColumnNamesWithAColonSurviveACopy) {
  std::string file = dir_ / "a.db";
  // As a spec the second column reads a::b:REAL:0, so its name ends at the second colon from the
  // right, not at the first one.
  Sql(file, "CREATE TABLE t (\"时间:分\" TEXT(5), \"a::b\" REAL, c)");
  ASSERT_TRUE(DbCopyStructure(file, "t", file, "copy"));
  EXPECT_EQ(Columns(file, "copy"), "时间:分,a::b,c");
}

TEST_F(TableCopyTest, FieldSpecsOfOtherDeclarationsKeepValuesReadable) {
  std::string file = dir_ / "a.db";
  Sql(file,
      "CREATE TABLE t (a VARCHAR(20), b BIGINT, c DATETIME, d MONEY, e, f INTEGER UNSIGNED, g DOUBLE "
      "PRECISION,"
      " h NVARCHAR(8), i LONGTEXT, j BIT)");
  std::vector<std::string> read;
  ASSERT_TRUE(DbFieldSpecs(file, "t", read));
  // Declared types fall into a few groups: DATETIME is read as TEXT, MONEY as REAL, BIT as
  // BOOLEAN. The length is kept for VARCHAR(20) and NVARCHAR(8), and a column without a type keeps
  // an empty one.
  EXPECT_EQ(read,
            (std::vector<std::string>{"a:TEXT:20", "b:INTEGER:0", "c:TEXT:0", "d:REAL:0", "e::0",
                                      "f:INTEGER:0", "g:REAL:0", "h:TEXT:8", "i:TEXT:0", "j:BOOLEAN:0"}));
  // And each of them is accepted again by the creation.
  ASSERT_TRUE(DbCopyStructure(file, "t", file, "copy"));
  EXPECT_EQ(Columns(file, "copy"), "a,b,c,d,e,f,g,h,i,j");
}

TEST_F(TableCopyTest, CopyAcrossIntoANewFileCarriesColumnsAndRowsButNoKeys) {
  std::string target = dir_ / "新\"目标.DB";
  ASSERT_TRUE(DbCopyTableAcross(source_, "取费表", target, "专业_建筑"));
  // The query has no filter, so the single result also shows that no index or other table was
  // made. Types and lengths are carried over; PRIMARY KEY, NOT NULL and DEFAULT are not.
  EXPECT_EQ(Sql(target, "SELECT sql FROM sqlite_master"),
            "CREATE TABLE \"专业_建筑\"(\"id\" INTEGER,\"编码\" TEXT(50),\"费率\" REAL,\"说明\" TEXT)");
  EXPECT_EQ(Sql(target, "SELECT id, 编码, 费率, 说明 FROM 专业_建筑 ORDER BY id"), "5,A,1.5,一|9,B,NULL,二");
  // No key: a repeated id is accepted.
  EXPECT_EQ(Sql(target, "INSERT INTO 专业_建筑 (id) VALUES (5)"), "");
}

TEST_F(TableCopyTest, CopyAcrossReplacesATargetWithOtherColumns) {
  std::string target = dir_ / "目标.DB";
  // The old target has more columns and more rows than the source, so a leftover of either kind
  // would show.
  Sql(target,
      "CREATE TABLE 取费表 (x, y, z, w, v); INSERT INTO 取费表 VALUES (1,2,3,4,5), (6,7,8,9,0), (1,1,1,1,1);"
      "CREATE TABLE 其他 (k); INSERT INTO 其他 VALUES (1);");
  ASSERT_TRUE(DbCopyTableAcross(source_, "取费表", target, "取费表"));
  EXPECT_EQ(Columns(target, "取费表"), "id,编码,费率,说明");
  EXPECT_EQ(Sql(target, "SELECT id, 编码 FROM 取费表 ORDER BY id"), "5,A|9,B");
  // Replacing one table leaves the others in the file alone.
  EXPECT_EQ(Sql(target, "SELECT k FROM 其他"), "1");
}

// The target's name is matched without regard to ASCII case; a target that cannot be opened is told of
// as a failed creation, and the copy fails.
TEST_F(TableCopyTest, CopyAcrossReplacesATargetOfAnyCaseAndReportsAnUnopenableOne) {
  std::string target = dir_ / "目标.DB";
  Sql(target, "CREATE TABLE fee (x); INSERT INTO fee VALUES (1);");
  ASSERT_TRUE(DbCopyTableAcross(source_, "取费表", target, "FEE"));
  // A single table remains, and it bears the spelling of the call, not the old "fee".
  EXPECT_EQ(Sql(target, "SELECT name FROM sqlite_master"), "FEE");
  EXPECT_EQ(Sql(target, "SELECT count(*) FROM FEE"), "2");

  // The message goes to standard output here, so capturing has to start before the copy.
  testing::internal::CaptureStdout();
  EXPECT_THROW(DbCopyTableAcross(source_, "取费表", dir_ / "no/such/folder/目标.DB", "取费表"),
               platform::db::DbError);
  EXPECT_NE(testing::internal::GetCapturedStdout().find("建表错误"), std::string::npos);
}

TEST_F(TableCopyTest, CopyAcrossFromNothingTouchesNothing) {
  std::string target = dir_ / "目标.DB";
  EXPECT_FALSE(DbCopyTableAcross(dir_ / "missing.db", "取费表", target, "取费表"));
  EXPECT_FALSE(DbCopyTableAcross(source_, "NoSuchTable", target, "取费表"));
  // SQLite can create a file just by opening it, so this shows that a missing source is noticed
  // before the target is opened, and that the source is not created either.
  EXPECT_FALSE(fs::exists(dir_.path() / "目标.DB"));
  EXPECT_FALSE(fs::exists(dir_.path() / "missing.db"));
}

TEST_F(TableCopyTest, CopyOntoItselfKeepsTheRows) {
  // Source and target are the same table, so dropping the target first would lose the rows. Both
  // calls must report success and leave the two rows in place.
  EXPECT_TRUE(DbCopyTableAcross(source_, "取费表", source_, "取费表"));
  EXPECT_TRUE(DbCopyTableWithin(source_, "取费表", "取费表"));
  EXPECT_EQ(Sql(source_, "SELECT count(*) FROM 取费表"), "2");
}

TEST_F(TableCopyTest, CopyWithinLeavesBothTables) {
  ASSERT_TRUE(DbCopyTableWithin(source_, "取费表", "取费表_备份"));
  EXPECT_EQ(Sql(source_, "SELECT id, 编码, 费率 FROM 取费表_备份 ORDER BY id"), "5,A,1.5|9,B,NULL");
  EXPECT_EQ(Sql(source_, "SELECT id, 编码, 费率 FROM 取费表 ORDER BY id"), "5,A,1.5|9,B,NULL");
  EXPECT_FALSE(DbCopyTableWithin(source_, "NoSuchTable", "x"));
  // The failed copy must not leave an empty table under the new name.
  EXPECT_FALSE(DbTableExists(source_, "x"));
}

TEST_F(TableCopyTest, StructureCopyTellsWhetherTheTableExists) {
  std::string target = dir_ / "t.db";
  Sql(target, "CREATE TABLE 表 (a); INSERT INTO 表 VALUES (1);");
  // An existing target is replaced, not kept: column a and its row are gone, and the new table is
  // empty.
  EXPECT_TRUE(DbCopyStructure(source_, "取费表", target, "表"));
  EXPECT_EQ(Columns(target, "表"), "id,编码,费率,说明");
  EXPECT_EQ(Sql(target, "SELECT count(*) FROM 表"), "0");

  EXPECT_EQ(
      MessagesShownBy([&] { EXPECT_FALSE(DbCopyStructure(source_, "取费表", dir_ / "no/x.db", "表")); }),
      "建表错误\n");
  // The copy of rows then fails, and that failure reaches the caller.
  EXPECT_THROW(MessagesShownBy([&] { DbCopyTableAcross(source_, "取费表", dir_ / "no/x.db", "表"); }),
               platform::db::DbError);
}

}  // namespace
