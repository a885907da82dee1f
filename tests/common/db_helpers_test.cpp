/*
 * Exercises the SQLite helpers on real files in a scratch folder. SetUp gives each test a fresh
 * file_ holding 清单表 with two rows, an empty Tmp_XmInfo and a view, so a test may drop or empty
 * them freely. Outcomes are checked by the return value, by the messages captured from stdout, and
 * by reading the file through Sql, which opens its own connection and so does not depend on the
 * helper under test.
 */
#include "common/db_helpers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "fixtures/db_test_support.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using dbtest::Columns;
using dbtest::MessagesShownBy;
using dbtest::Sql;
using platform::db::Connection;
using platform::db::DataSet;

class DbHelpersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "工程库.DB";
    Sql(file_,
        "CREATE TABLE 清单表 (Sort REAL, 编号 TEXT(10), 名称 TEXT, 工程量 REAL);"
        "INSERT INTO 清单表 VALUES (2, '六个汉字编号', '砌墙', 3.5), (1, 'A', '土方', 10);"
        "CREATE TABLE Tmp_XmInfo (a); CREATE VIEW 视图 AS SELECT 名称 FROM 清单表;");
  }

  fixtures::ScratchFolder dir_;
  std::string file_;
};

TEST_F(DbHelpersTest, DbOpenCreatesMissingFilesAndReportsWhatCannotOpen) {
  Connection connection;
  EXPECT_EQ(MessagesShownBy([&] { EXPECT_TRUE(DbOpen(connection, dir_ / "new.db")); }), "");
  EXPECT_TRUE(fs::exists(dir_.path() / "new.db"));

  // SQLite opens files lazily, so a file of junk fails only once it is read; DbOpen has to notice
  // that itself. The other path fails because SQLite creates a missing file but not a missing
  // folder.
  fixtures::WriteFile(dir_.path() / "not-a-db.DB", std::string(4096, 'x'));
  for (const std::string& file : {dir_ / "no-folder/x.db", dir_ / "not-a-db.DB"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(MessagesShownBy([&] { EXPECT_FALSE(DbOpen(connection, file)); }), "打开库出错\n");
    EXPECT_FALSE(connection.is_open());
  }
}

TEST_F(DbHelpersTest, DbOpenTableReadsWholeTablesAndReportsFailures) {
  Connection connection;
  ASSERT_TRUE(DbOpen(connection, file_));
  DataSet query;
  ASSERT_TRUE(DbOpenTable(connection, query, "清单表", "Sort"));
  EXPECT_EQ(query.record_count(), 2);
  // 土方 was inserted second but has Sort 1, so finding it first proves the ordering was applied.
  EXPECT_EQ(query.field("名称").as_text(), "土方");

  for (auto [table, order] : {std::pair{"清单表", "NoSuchColumn"}, std::pair{"NoSuchTable", ""}}) {
    SCOPED_TRACE(table);
    // Copies for the lambda: clang 14 does not capture structured bindings.
    EXPECT_EQ(MessagesShownBy([&, table = table, order = order] {
                EXPECT_FALSE(DbOpenTable(connection, query, table, order));
              }),
              "打开库出错\n");
    // The query was open from the successful call above or the previous round's attempt; a failure
    // must not leave old rows readable.
    EXPECT_FALSE(query.is_open());
  }
}

TEST_F(DbHelpersTest, DbOpenFileTableLeavesTheCallerAloneWhenTheTableIsMissing) {
  std::string other = dir_ / "other.db";
  Sql(other, "CREATE TABLE t (x)");
  Connection connection;
  DataSet query;
  // The table was created as "t": the lookup ignores ASCII case.
  ASSERT_TRUE(DbOpenFileTable(connection, query, other, "T"));
  EXPECT_EQ(connection.file(), other);

  // A missing table or file is an expected answer, not an error: no message appears, and the
  // connection and query stay on other.db as they were.
  EXPECT_EQ(MessagesShownBy([&] {
              EXPECT_FALSE(DbOpenFileTable(connection, query, file_, "NoSuchTable"));
              EXPECT_FALSE(DbOpenFileTable(connection, query, dir_ / "missing.db", "清单表"));
            }),
            "");
  EXPECT_TRUE(query.is_open());
  EXPECT_EQ(connection.file(), other);
  EXPECT_FALSE(fs::exists(dir_.path() / "missing.db"));

  // Here the table exists, so the call gets past that check and fails on the order column. By then
  // the caller's earlier connection is given up: both objects end closed and the message is shown.
  EXPECT_EQ(
      MessagesShownBy([&] { EXPECT_FALSE(DbOpenFileTable(connection, query, file_, "清单表", "Nope")); }),
      "打开库出错\n");
  EXPECT_FALSE(query.is_open());
  EXPECT_FALSE(connection.is_open());
}

// Names must match whole, so 清单 does not find 清单表. SQLite's own catalogue does not count as a
// table, and an absent or unreadable file simply gives false.
TEST_F(DbHelpersTest, DbTableExistsIgnoresAsciiCaseAndCountsViews) {
  fixtures::WriteFile(dir_.path() / "junk.db", std::string(4096, 'x'));
  struct Case {
    std::string file;
    std::string table;
    bool exists;
  } cases[] = {
      {file_, "TMP_XMINFO", true},
      {file_, "tmp_xminfo", true},
      {file_, "清单表", true},
      {file_, "视图", true},
      {file_, "清单", false},
      {file_, "sqlite_master", false},
      {dir_ / "missing.db", "清单表", false},
      {dir_ / "junk.db", "清单表", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.table);
    EXPECT_EQ(DbTableExists(c.file, c.table), c.exists);
  }
  EXPECT_FALSE(fs::exists(dir_.path() / "missing.db"));
}

// On failure the caller's list is left untouched; on success it is replaced, not appended to, so
// "kept" disappears.
TEST_F(DbHelpersTest, DbTableNamesAreUpperCasedWithoutQuotes) {
  std::vector<std::string> names{"kept"};
  EXPECT_FALSE(DbTableNames(dir_ / "missing.db", names));
  EXPECT_EQ(names, std::vector<std::string>{"kept"});
  ASSERT_TRUE(DbTableNames(file_, names));
  EXPECT_EQ(names, (std::vector<std::string>{"清单表", "TMP_XMINFO", "视图"}));
}

// A spec is name:type:size. A size of zeros or nothing gives a column without a size, while other
// digits are copied as written, so 050 stays 050. An empty type is accepted with size 0 ("c::0")
// but not with a real size ("e::5"), and "材料费REAL:0" is skipped for having only two parts. A quote
// inside a name is doubled, which keeps the name a single identifier.
TEST_F(DbHelpersTest, DbCreateTableBuildsColumnsFromValidSpecsOnly) {
  struct Case {
    std::vector<std::string> specs;
    std::string sql;  // as stored in the file's catalogue
  } cases[] = {
      {{"编码:TEXT:50", "工程量:REAL:0", "材料费REAL:0"},
       "CREATE TABLE \"新表\"(\"编码\" TEXT(50),\"工程量\" REAL)"},
      {{"编码:TEXT:050", "b:text:", "c::0", "d:BOOLEAN:000"},
       "CREATE TABLE \"新表\"(\"编码\" TEXT(050),\"b\" TEXT,\"c\",\"d\" BOOLEAN)"},
      // Anything but a known type and digits is skipped: nothing of it reaches the statement.
      {{"a:TEXT:5", "b:TEXT); DROP TABLE 清单表; --:0", "c:TEXT:5) ; DROP TABLE 清单表", "d:VARCHAR:10",
        "e::5", "f:BLOB:-1", "g:a:b:c", "h\"; DROP TABLE 清单表; --:INTEGER:0"},
       "CREATE TABLE \"新表\"(\"a\" TEXT(5),\"h\"\"; DROP TABLE 清单表; --\" INTEGER)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    // Each round creates 新表 again in the same file, so it also relies on the previous one being
    // replaced.
    EXPECT_EQ(MessagesShownBy([&] { EXPECT_TRUE(DbCreateTable(file_, "新表", c.specs)); }), "");
    EXPECT_EQ(Sql(file_, "SELECT sql FROM sqlite_master WHERE name = '新表'"), c.sql);
  }
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM 清单表"), "2");
}

TEST_F(DbHelpersTest, DbCreateTableReplacesAnExistingTable) {
  ASSERT_TRUE(DbCreateTable(file_, "清单表", {"Sort:REAL:0", "Mark:TEXT:4"}));
  EXPECT_EQ(Columns(file_, "清单表"), "Sort,Mark");
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM 清单表"), "0");
}

TEST_F(DbHelpersTest, DbCreateTableReportsAFailedCreation) {
  for (const std::string& file : {file_, dir_ / "no-folder/x.db"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(MessagesShownBy([&] {
                // Neither spec is valid, which leaves no column to create. In file_ the old 清单表 is
                // gone afterwards as well: a failed creation does not preserve the table it was to
                // replace.
                EXPECT_FALSE(DbCreateTable(file, "清单表", {"bad", "x:TEXT(5):0"}));
              }),
              "建表错误\n");
    EXPECT_FALSE(DbTableExists(file, "清单表"));
  }
  EXPECT_TRUE(DbCreateTable(dir_ / "fresh.db", "t", {"a:TEXT:0"}));  // a missing file is created
}

// One awkward name is taken through creating, opening, clearing and dropping, since each helper
// builds its own statement and must quote the name there.
TEST_F(DbHelpersTest, TableNamesWithQuotesOrSemicolonsNameOneTable) {
  const std::string name = "x\"; DROP TABLE 清单表; --";
  ASSERT_TRUE(DbCreateTable(file_, name, {"a:TEXT:0"}));
  EXPECT_TRUE(DbTableExists(file_, name));
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM 清单表"), "2");

  Connection connection;
  DataSet query;
  ASSERT_TRUE(DbOpenFileTable(connection, query, file_, name, "a"));
  query.append();
  query.field("a").set_text("v");
  query.post();
  DbClearQueryTable(query);
  connection.close();

  DbDropTable(file_, name);
  EXPECT_FALSE(DbTableExists(file_, name));
  // No table has this whole text as its name, so neither of the two real tables named inside it
  // may be dropped.
  DbDropTable(file_, "清单表\"; DROP TABLE Tmp_XmInfo; --");
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM 清单表"), "2");
  EXPECT_TRUE(DbTableExists(file_, "Tmp_XmInfo"));
}

TEST_F(DbHelpersTest, DbDropTableReportsAFailedDrop) {
  DbDropTable(file_, "清单表");
  EXPECT_FALSE(DbTableExists(file_, "清单表"));
  // A view is not dropped by DROP TABLE.
  EXPECT_EQ(MessagesShownBy([&] { DbDropTable(file_, "视图"); }), "删除表出错\n");
  // Dropping from a missing file is silent and must not create the file, unlike DbCreateTable.
  EXPECT_EQ(MessagesShownBy([&] { DbDropTable(dir_ / "missing.db", "清单表"); }), "");
  EXPECT_FALSE(fs::exists(dir_.path() / "missing.db"));
}

TEST_F(DbHelpersTest, DbClearQueryTableEmptiesTheTableAndKeepsTheSqlText) {
  Connection connection;
  DataSet query;
  ASSERT_TRUE(DbOpenFileTable(connection, query, file_, "清单表", "Sort"));
  std::string sql = query.sql();
  DbClearQueryTable(query);
  EXPECT_FALSE(query.is_open());
  EXPECT_EQ(query.sql(), sql);
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM 清单表"), "0");
  // The kept SQL text lets the caller reopen the query on the emptied table without building it
  // again.
  query.open();
  EXPECT_EQ(query.record_count(), 0);
}

// A query names no table of its own; the first "FROM " of its text may lie in a literal or a join.
TEST_F(DbHelpersTest, DbClearQueryTableRefusesAQueryAndDeletesNothing) {
  Connection connection;
  connection.open(file_);
  DataSet query;
  query.open(connection, "SELECT 'x FROM Tmp_XmInfo ' AS t, * FROM 清单表");
  // The row gives Tmp_XmInfo something to lose; without it, a delete aimed at the name inside the
  // literal would go unnoticed.
  Sql(file_, "INSERT INTO Tmp_XmInfo VALUES (1)");
  EXPECT_THROW(DbClearQueryTable(query), platform::db::DbError);
  connection.close();
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM Tmp_XmInfo"), "1");
  EXPECT_EQ(Sql(file_, "SELECT count(*) FROM 清单表"), "2");
}

// The table name comes back with ASCII letters in upper case, whatever the caller wrote. The
// second query shows that a lower-case keyword after a line break is recognised and that the WHERE
// clause is not taken into the name.
TEST_F(DbHelpersTest, DbQuerySourceGivesFileAndTable) {
  Connection connection;
  DataSet query;
  ASSERT_TRUE(DbOpenFileTable(connection, query, file_, "Tmp_XmInfo"));
  QuerySource source = DbQuerySource(query);
  EXPECT_EQ(source.file, file_);
  EXPECT_EQ(source.table, "TMP_XMINFO");
  query.open(connection, "select 名称\nfrom 清单表 where Sort = 1");
  EXPECT_EQ(DbQuerySource(query).table, "清单表");
}

TEST_F(DbHelpersTest, DbLocateComparesTheWidthInCodePage936First) {
  Sql(file_,
      "CREATE TABLE t (编号 TEXT(10), 名称 TEXT, 量 REAL, 式); INSERT INTO t VALUES "
      "('六个汉字编号', '很长的名称文本很长的名称文本', 1, 'x'), ('五个汉字号', 'b', 2, 'y');");
  Connection connection;
  DataSet query;
  ASSERT_TRUE(DbOpenFileTable(connection, query, file_, "t"));
  struct Case {
    const char* field;
    const char* value;
    bool found;
    int position;
  } cases[] = {
      {"编号", "六个汉字编号", false, 0},  // 12 bytes > TEXT(10): not searched although present
      {"编号", "五个汉字号", true, 1},     // 10 bytes
      {"名称", "很长的名称文本很长的名称文本", true, 0},  // TEXT without size takes any width
      {"量", "2", false, 0},                              // a numeric field has size 0
      {"量", "", false, 0},
      {"NoSuch", "x", false, 0},
      {"式", "y", true, 1},  // no declared type: any width
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + "=" + c.value);
    // Each search starts from the first row, so position 0 after a failed search shows that the
    // cursor did not move.
    query.first();
    EXPECT_EQ(DbLocate(query, c.field, c.value), c.found);
    EXPECT_EQ(query.position(), c.position);
  }
  // A closed query gives false rather than an exception.
  query.close();
  EXPECT_FALSE(DbLocate(query, "编号", "A"));
}

}  // namespace
