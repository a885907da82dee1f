#include "platform/db/db.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>

#include "fixtures/db_test_support.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/deferred_sync.h"
#include "platform/db/read_counts.h"
#include "platform/shared_folders/paths.h"

namespace {

namespace fs = std::filesystem;
using platform::db::Blob;
using platform::db::Connection;
using platform::db::DataSet;
using platform::db::DbError;
using platform::db::FieldKind;
using platform::db::RowMemory;
using platform::db::Transaction;
using platform::db::Value;

// Reads a file with SQLite directly, so that what the layer wrote is checked independently of it.
std::string ReadRaw(const std::string& file, const std::string& sql) { return dbtest::Sql(file, sql); }

class DbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = dir_ / "工程库.DB";
    connection_.open(file_);
    connection_.exec(
        "CREATE TABLE 清单表 (Sort REAL, 编号 TEXT(10), 名称 TEXT, 工程量 REAL, 类别 INTEGER, 标志 BOOLEAN, "
        "图 BLOB);"
        "INSERT INTO 清单表 (Sort, 编号, 名称, 工程量) VALUES (2, 'B', '砌墙', 3.5), (1, 'A', '土方', 10);");
  }

  fixtures::ScratchFolder dir_;
  std::string file_;
  Connection connection_;
};

// The data-set behaviour that holds whether a table keeps all its rows in memory or the current one.
class DataSetTest : public DbTest, public ::testing::WithParamInterface<RowMemory> {};

INSTANTIATE_TEST_SUITE_P(BothRowMemories, DataSetTest,
                         ::testing::Values(RowMemory::kAllRows, RowMemory::kCurrentRow),
                         [](const auto& info) {
                           return info.param == RowMemory::kAllRows ? "AllRows" : "CurrentRow";
                         });

TEST_F(DbTest, OpenCreatesAMissingFileAndRefusesWhatCannotBeADatabase) {
  Connection connection;
  connection.open(dir_ / "new.db");
  EXPECT_TRUE(fs::exists(dir_.path() / "new.db"));
  EXPECT_EQ(connection.file(), dir_ / "new.db");

  EXPECT_THROW(connection.open(dir_ / "missing/x.db"), DbError);
  EXPECT_FALSE(connection.is_open());
  fixtures::WriteFile(dir_.path() / "notes.txt", std::string(2048, 'x'));
  EXPECT_THROW(connection.open(dir_ / "notes.txt"), DbError);
  EXPECT_FALSE(connection.is_open());
}

// A failure names whose database it is, the file and the reason in words; the statement that failed
// is kept apart from the message, for a log or a test.
TEST_F(DbTest, AFailureNamesTheOwnerTheFileAndTheReasonNeverTheStatement) {
  fixtures::WriteFile(dir_.path() / "garbage.DB", std::string(2048, 'x'));
  fixtures::WriteFile(dir_.path() / "empty.DB", "");
  const std::string shown = platform::ShownPath(file_);
  // A copy whose 清单表 has a damaged page, and the file it stands for.
  const std::string damaged = dir_ / "damaged.DB", original = dir_ / "原件.DB";
  fs::copy_file(file_, damaged);
  dbtest::DamageTablePage(damaged, "清单表");
  struct Case {
    const char* name;
    std::function<void()> run;
    std::string message;
    std::string statement;  // a part of it
  };
  const Case cases[] = {
      {"not a database",
       [&] {
         Connection other;
         other.open(dir_ / "garbage.DB");
       },
       "数据库出错（单位工程 51：" + platform::ShownPath(dir_ / "garbage.DB") + "）：不是数据库文件",
       "PRAGMA"},
      {"a working copy named by its original",
       [&] {
         Connection other;
         other.open(dir_ / "empty.DB", platform::db::OpenMode::kCreate, file_);
         other.prepare("SELECT \"编号\" FROM \"工料机\"");
       },
       "数据库出错（单位工程 51：" + shown + "）：缺少表 工料机", "SELECT \"编号\" FROM \"工料机\""},
      // SQLite does not say which file of a connection is damaged: the one that is, is named.
      {"a damaged page of an attached working copy",
       [&] {
         Connection other;
         other.open(file_);
         other.attach(damaged, "src", platform::db::OpenMode::kReadOnly, original);
         other.exec("INSERT INTO main.清单表 SELECT * FROM src.清单表");
       },
       "数据库出错（单位工程 51：" + platform::ShownPath(original) + "）：数据库文件已损坏", "INSERT INTO"},
      {"a damaged page of the main file, another attached",
       [&] {
         Connection other;
         other.open(damaged);
         other.attach(file_, "src", platform::db::OpenMode::kReadOnly);
         other.exec("SELECT count(*) FROM main.清单表, src.清单表");
       },
       "数据库出错（单位工程 51：" + platform::ShownPath(damaged) + "）：数据库文件已损坏", "SELECT count"},
      {"an attached file that is not a database",
       [&] { connection_.attach(dir_ / "garbage.DB", "src", platform::db::OpenMode::kReadOnly); },
       "数据库出错（单位工程 51：" + platform::ShownPath(dir_ / "garbage.DB") + "）：不是数据库文件", "ATTACH"},
      {"a missing column", [&] { connection_.exec("SELECT 没有的列 FROM 清单表"); },
       "数据库出错（单位工程 51：" + shown + "）：缺少列 没有的列", "SELECT 没有的列"},
      {"a column a write names", [&] { connection_.execute("INSERT INTO 清单表 (没有的列) VALUES (1)"); },
       "数据库出错（单位工程 51：" + shown + "）：表 清单表 缺少列 没有的列", "INSERT INTO"},
      {"an order column of a data set",
       [&] {
         DataSet rows;
         rows.open_table(connection_, "清单表", "没有的列");
       },
       "数据库出错（单位工程 51：" + shown + "）：表 清单表 缺少列 没有的列", "SELECT"},
      {"a field of a data set",
       [&] {
         DataSet rows;
         rows.open_table(connection_, "清单表");
         rows.field("没有的列");
       },
       "数据库出错（单位工程 51：" + shown + "）：表 清单表 缺少列 没有的列", "SELECT"},
  };
  const platform::db::DbOwner owner("单位工程 51");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.run();
      ADD_FAILURE() << "no failure";
    } catch (const DbError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
      EXPECT_NE(error.statement().find(c.statement), std::string::npos) << error.statement();
    }
  }
}

TEST_F(DbTest, DoubleQuotesNameIdentifiersOnly) {
  // With string literals in double quotes, a misspelled quoted column would sort by a constant.
  EXPECT_THROW(connection_.exec("SELECT * FROM \"清单表\" order by \"NoSuchColumn\""), DbError);
}

// The statement is what sqlite_master keeps, so its form is fixed: names quoted (a quote inside a
// name doubled), one blank after each comma, the schema only when given.
TEST_F(DbTest, TableSpecWritesTheCreateStatementSqliteKeeps) {
  const platform::db::TableSpec table{"工程\"项目", {{"KEY", "INTEGER PRIMARY KEY AUTOINCREMENT"}, {"名称", "TEXT(200)"}}};
  const std::string statement = "CREATE TABLE \"工程\"\"项目\" (\"KEY\" INTEGER PRIMARY KEY AUTOINCREMENT, \"名称\" TEXT(200))";
  EXPECT_EQ(platform::db::CreateTableSql(table), statement);
  connection_.exec(platform::db::CreateTableSql(table, "main"));
  EXPECT_EQ(ReadRaw(file_, "SELECT sql FROM sqlite_master WHERE name = '工程\"项目'"), statement);
}

TEST_F(DbTest, StatementsBindTextAndAreReusedAcrossRows) {
  platform::db::Statement insert = connection_.prepare("INSERT INTO 清单表 (Sort, 名称) VALUES (?, :name)");
  for (int i = 0; i < 3; ++i) {
    insert.bind(1, Value(10 + i)).bind(":name", Value("a'b\"; DROP TABLE 清单表; --" + std::to_string(i)));
    EXPECT_EQ(insert.execute(), 1);
  }
  // The cached form keeps one prepared statement per text.
  for (int i = 0; i < 3; ++i)
    connection_.execute("UPDATE 清单表 SET 工程量 = ? WHERE Sort = ?", {Value(i * 1.5), Value(10 + i)});
  EXPECT_EQ(&connection_.cached("UPDATE 清单表 SET 工程量 = ? WHERE Sort = ?"),
            &connection_.cached("UPDATE 清单表 SET 工程量 = ? WHERE Sort = ?"));
  EXPECT_EQ(ReadRaw(file_, "SELECT 名称, 工程量 FROM 清单表 WHERE Sort >= 10 ORDER BY Sort"),
            "a'b\"; DROP TABLE 清单表; --0,0.0|a'b\"; DROP TABLE 清单表; --1,1.5|a'b\"; DROP TABLE 清单表; "
            "--2,3.0");
  EXPECT_THROW(insert.bind(":missing", Value(1)), DbError);
}

TEST_F(DbTest, ColumnTextIsTheTextFormOfTheColumnValue) {
  auto select = connection_.prepare("SELECT NULL, 12, 0.1 + 0.2, -0.0, '砌墙', x'00ff41', ''");
  ASSERT_TRUE(select.step());
  std::string buffer;
  for (int i = 0; i < select.column_count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(select.column_text(i, buffer), select.column(i).as_text());
  }
}

// A stored real number reads in the general number form, the form the user sees everywhere.
TEST_F(DbTest, RealNumbersReadInTheGeneralNumberForm) {
  struct Case {
    const char* sql;
    const char* text;
  };
  const Case cases[] = {{"0.00001", "0.00001"}, {"0.00005", "0.00005"}, {"0.000001", "1E-6"},
                        {"1e20", "1E20"},       {"-2.5e15", "-2.5E15"}, {"0.1 + 0.2", "0.3"},
                        {"100.0", "100"},       {"-0.0", "0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    auto select = connection_.prepare(std::string("SELECT ") + c.sql);
    ASSERT_TRUE(select.step());
    std::string buffer;
    EXPECT_EQ(select.column(0).as_text(), c.text);
    EXPECT_EQ(select.column_text(0, buffer), c.text);
  }
}

TEST_F(DbTest, TableNamesListOwnTablesAndViewsOnly) {
  connection_.exec(
      "CREATE TABLE \"Tmp_XmInfo\" (id INTEGER PRIMARY KEY AUTOINCREMENT, a); INSERT INTO Tmp_XmInfo (a) "
      "VALUES (1); CREATE VIEW 视图 AS SELECT * FROM 清单表;");
  EXPECT_EQ(connection_.table_names(), (std::vector<std::string>{"清单表", "Tmp_XmInfo", "视图"}));
}

TEST_F(DbTest, ExistingAndReadOnlyModesNeverCreateAndReadOnlyNeverWrites) {
  using platform::db::OpenMode;
  Connection connection;
  EXPECT_THROW(connection.open(dir_ / "absent.db", OpenMode::kExisting), DbError);
  EXPECT_THROW(connection.open(dir_ / "absent.db", OpenMode::kReadOnly), DbError);
  EXPECT_FALSE(fs::exists(dir_.path() / "absent.db"));

  connection.open(file_, OpenMode::kReadOnly);
  EXPECT_THROW(connection.exec("DELETE FROM 清单表"), DbError);
  connection.open(file_, OpenMode::kExisting);
  connection.exec("DELETE FROM 清单表 WHERE 编号 = 'A'");
  EXPECT_EQ(ReadRaw(file_, "SELECT count(*) FROM 清单表"), "1");

  // Attached by mode, with characters a URI would misread in the folder name.
  fs::create_directories(dir_.path() / "a?b#c%d 工");
  std::string other = dir_ / "a?b#c%d 工/other.db";
  Connection writer;
  writer.open(other);
  writer.exec("CREATE TABLE t (x); INSERT INTO t VALUES (7);");
  writer.close();
  connection_.attach(other, "R", OpenMode::kReadOnly);
  EXPECT_EQ(connection_.prepare("SELECT x FROM \"R\".t").column_count(), 1);
  EXPECT_THROW(connection_.exec("INSERT INTO \"R\".t VALUES (8)"), DbError);
  connection_.detach("R");
  EXPECT_THROW(connection_.attach(dir_ / "a?b#c%d 工/none.db", "N", OpenMode::kExisting), DbError);
  EXPECT_FALSE(fs::exists(dir_.path() / "a?b#c%d 工/none.db"));
}

TEST_F(DbTest, AttachBindsTheFileName) {
  fs::create_directories(dir_.path() / "a\"b'c");
  std::string other = dir_ / "a\"b'c/other.db";
  Connection writer;
  writer.open(other);
  writer.exec("CREATE TABLE t (x); INSERT INTO t VALUES (42);");
  connection_.attach(other, "B");
  EXPECT_EQ(connection_.prepare("SELECT x FROM \"B\".t").step(), true);
  DataSet rows;
  rows.open(connection_, "SELECT x FROM \"B\".t");
  EXPECT_EQ(rows.field("x").as_int64(), 42);
  connection_.detach("B");
}

TEST_P(DataSetTest, DataSetReadsTheWholeTableInOrder) {
  DataSet rows;
  rows.open_table(connection_, "清单表", "Sort", GetParam());
  EXPECT_EQ(rows.sql(), "SELECT * FROM \"清单表\" order by \"Sort\"");
  EXPECT_EQ(rows.record_count(), 2);
  auto name = rows.field("名称");
  auto quantity = rows.field("工程量");
  std::string seen;
  for (rows.first(); !rows.eof(); rows.next()) seen += name.as_text() + "=" + quantity.as_text() + ";";
  EXPECT_EQ(seen, "土方=10;砌墙=3.5;");
  EXPECT_EQ(rows.field("编号").size(), 10);
  EXPECT_EQ(rows.field_def(rows.field_index("名称")).type.kind, FieldKind::kWideMemo);
  EXPECT_TRUE(rows.has_field("sort"));  // field names ignore ASCII case
  EXPECT_THROW(rows.field("NoSuch"), DbError);

  DataSet wrong;
  EXPECT_THROW(wrong.open_table(connection_, "清单表", "NoSuchColumn"), DbError);
  EXPECT_FALSE(wrong.is_open());
  EXPECT_THROW(wrong.open_table(connection_, "NoSuchTable"), DbError);
}

// Rows come in the order SQLite's ORDER BY gives them, whatever the keys: no value first, whole and
// real numbers by value (also past 2^53), texts, then blobs, and rows of one key in the table's order,
// also when the sort is too large for SQLite to keep in memory.
TEST_P(DataSetTest, RowsComeInTheOrderSqliteSortsThem) {
  connection_.exec(
      "CREATE TABLE 排序 (Sort, id INTEGER, 填充 TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 5999) "
      "INSERT INTO 排序 SELECT CASE i % 12 WHEN 0 THEN NULL WHEN 1 THEN 1 WHEN 2 THEN 1.0 WHEN 3 THEN 2.5 "
      "WHEN 4 THEN -3 WHEN 5 THEN 'a' WHEN 6 THEN 'ab' WHEN 7 THEN 'B' WHEN 8 THEN x'00' "
      "WHEN 9 THEN 9007199254740993 WHEN 10 THEN 9007199254740992.0 ELSE x'0001' END, "
      "(i * 7919) % 6000, printf('%.40c', 'x') FROM n");
  // SQLite's own order, its sort spilled to disk by a small cache: rows "id,填充" joined by "|".
  const std::string sorted = dbtest::Sql(file_, "PRAGMA cache_size = 2; SELECT id, 填充 FROM 排序 ORDER BY Sort");
  std::string expected;
  for (std::size_t row = 0; row < sorted.size(); row = sorted.find('|', row) + 1) {
    expected += sorted.substr(row, sorted.find(',', row) - row) + "|";
    if (sorted.find('|', row) == std::string::npos) break;
  }
  DataSet rows;
  rows.open_table(connection_, "排序", "Sort", GetParam());
  ASSERT_EQ(rows.record_count(), 6000);
  std::string seen;
  for (rows.first(); !rows.eof(); rows.next()) seen += rows.field("id").as_text() + "|";
  EXPECT_EQ(seen, expected);
}

TEST_P(DataSetTest, AppendEditPostDeleteAreWrittenBackByRowid) {
  DataSet rows;
  rows.open_table(connection_, "清单表", "Sort", GetParam());
  rows.append();
  rows.field("Sort").set_text("3");
  rows.field("名称").set_text("回填");
  rows.field("类别").set_int64(7);
  rows.field("标志").set_bool(true);
  rows.append();  // posts the pending row first
  rows.field("Sort").set_double(4);
  rows.field("名称").set_text("余土");
  rows.post();
  EXPECT_EQ(rows.record_count(), 4);

  ASSERT_TRUE(rows.locate("名称", Value("土方")));
  rows.edit();
  rows.field("工程量").set_text("12.25");
  rows.next();  // posts the edit
  EXPECT_EQ(rows.field("名称").as_text(), "砌墙");
  rows.delete_row();

  EXPECT_EQ(ReadRaw(file_, "SELECT Sort, 名称, 工程量, 类别, 标志 FROM 清单表 ORDER BY Sort"),
            "1.0,土方,12.25,NULL,NULL|3.0,回填,NULL,7,1|4.0,余土,NULL,NULL,NULL");

  rows.open();  // reads the file again
  EXPECT_EQ(rows.record_count(), 3);
  rows.last();
  EXPECT_EQ(rows.field("名称").as_text(), "余土");
}

TEST_P(DataSetTest, CancelUndoesThePendingRow) {
  DataSet rows;
  rows.open_table(connection_, "清单表", "Sort", GetParam());
  rows.edit();
  rows.field("名称").set_text("改");
  rows.cancel();
  EXPECT_EQ(rows.field("名称").as_text(), "土方");
  rows.append();
  rows.field("名称").set_text("新");
  rows.cancel();
  EXPECT_EQ(rows.record_count(), 2);
  EXPECT_EQ(ReadRaw(file_, "SELECT count(*) FROM 清单表 WHERE 名称 IN ('改', '新')"), "0");
  EXPECT_THROW(rows.field("名称").set_text("x"), DbError);  // browse state
}

TEST_P(DataSetTest, DeletingWhileWalkingVisitsEveryRowOnce) {
  connection_.exec("INSERT INTO 清单表 (Sort, 名称) VALUES (3, '土方'), (4, '土方')");
  DataSet rows;
  rows.open_table(connection_, "清单表", "Sort", GetParam());
  int visited = 0;
  for (rows.first(); !rows.eof();) {
    ++visited;
    if (rows.field("名称").as_text() == "土方")
      rows.delete_row();
    else
      rows.next();
  }
  EXPECT_EQ(visited, 4);
  EXPECT_EQ(ReadRaw(file_, "SELECT 名称 FROM 清单表"), "砌墙");
}

// Only the current row is held: the others are read from the file when visited, so they show a change
// that another statement made meanwhile, while a table that keeps all rows shows what it read.
TEST_F(DbTest, ACurrentRowTableReadsOtherRowsWhenVisited) {
  DataSet all, current;
  all.open_table(connection_, "清单表", "Sort");
  current.open_table(connection_, "清单表", "Sort", RowMemory::kCurrentRow);
  current.append();
  current.field("Sort").set_int64(3);
  current.field("名称").set_text("回填");
  current.post();
  EXPECT_EQ(current.field("名称").as_text(), "回填");  // the posted row stays current
  current.first();
  EXPECT_EQ(current.field("名称").as_text(), "土方");

  connection_.exec("UPDATE 清单表 SET 名称 = '砂' WHERE 编号 = 'B'");
  current.next();
  all.next();
  EXPECT_EQ(current.field("名称").as_text(), "砂");
  EXPECT_EQ(all.field("名称").as_text(), "砌墙");
  current.next();
  EXPECT_EQ(current.field("名称").as_text(), "回填");
  EXPECT_EQ(current.record_count(), 3);
}

// A table opened to append reads none of the rows it holds and keeps none it wrote: it shows only the
// row it appended last, which is written to the file like any other data set's, its rowid and defaults
// included, and can still be changed.
TEST_F(DbTest, AnAppendOnlyTableHoldsOnlyTheRowItAppendedLast) {
  connection_.exec("CREATE TABLE 取费 (id INTEGER PRIMARY KEY, 名称 TEXT, 费率 REAL DEFAULT 1.5)");
  connection_.exec("INSERT INTO 取费 (名称) VALUES ('旧')");
  DataSet rows;
  rows.open_table(connection_, "取费", "名称", RowMemory::kAppendOnly);
  EXPECT_TRUE(rows.eof());
  EXPECT_EQ(rows.record_count(), 0);
  EXPECT_EQ(rows.field_count(), 3);
  for (const char* name : {"甲", "乙"}) {
    rows.append();
    rows.field("名称").set_text(name);
    rows.post();
  }
  EXPECT_EQ(rows.field("id").as_int64(), 3);
  EXPECT_EQ(rows.field("费率").as_double(), 1.5);
  EXPECT_EQ(rows.record_count(), 1);
  rows.first();
  EXPECT_EQ(rows.field("名称").as_text(), "乙");
  EXPECT_FALSE(rows.locate("名称", Value("甲")));
  rows.edit();
  rows.field("费率").set_double(2);
  rows.post();
  EXPECT_EQ(ReadRaw(file_, "SELECT id, 名称, 费率 FROM 取费 ORDER BY id"), "1,旧,1.5|2,甲,1.5|3,乙,2.0");
  // An append after the edit starts from no values, not from the row let go.
  rows.append();
  EXPECT_TRUE(rows.field("名称").is_null());
  rows.post();
  EXPECT_EQ(ReadRaw(file_, "SELECT count(*) FROM 取费 WHERE 名称 IS NULL AND 费率 = 1.5"), "1");
}

TEST_F(DbTest, AssignedTextIsConvertedByTheDeclaredType) {
  struct Case {
    const char* field;
    const char* text;
    const char* stored;  // as SQLite gives it back
    bool converts;
  } cases[] = {
      {"工程量", "", "NULL", true},
      {"工程量", "  ", "NULL", true},
      {"工程量", " 1.5 ", "1.5", true},
      {"工程量", "-3e2", "-300.0", true},
      {"工程量", "12a", "NULL", false},
      {"工程量", "inf", "NULL", false},
      {"类别", "12", "12", true},
      {"类别", "1.0", "1", true},
      {"类别", "1.5", "NULL", false},
      {"类别", "", "NULL", true},
      {"标志", "", "0", true},
      {"标志", "True", "1", true},
      {"标志", "0", "0", true},
      {"标志", "-1", "1", true},
      {"标志", "是", "NULL", false},
      {"编号", "长于十个字节的编号文本", "长于十个字节的编号文本", true},  // never cut to its size
      {"名称", "", "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " <- '" + c.text + "'");
    DataSet rows;
    rows.open_table(connection_, "清单表");
    rows.append();
    rows.field("Sort").set_int64(99);
    rows.field(c.field).set_text(c.text);
    rows.post();
    EXPECT_EQ(ReadRaw(file_, std::string("SELECT ") + c.field + " FROM 清单表 WHERE Sort = 99"), c.stored);
    if (c.converts) {
      EXPECT_TRUE(rows.conversion_issues().empty());
    } else {
      ASSERT_EQ(rows.conversion_issues().size(), 1u);
      EXPECT_EQ(rows.conversion_issues()[0].field, c.field);
      EXPECT_EQ(rows.conversion_issues()[0].text, c.text);
    }
    connection_.exec("DELETE FROM 清单表 WHERE Sort = 99");
  }
}

TEST_P(DataSetTest, AppendedRowsTakeTheirRowidAndDefaults) {
  connection_.exec("CREATE TABLE k (id INTEGER PRIMARY KEY, 状态 TEXT DEFAULT '新', n REAL)");
  DataSet rows;
  rows.open_table(connection_, "k", {}, GetParam());
  rows.append();
  rows.field("n").set_double(1.5);
  rows.post();
  EXPECT_EQ(rows.field("id").as_int64(), 1);
  EXPECT_EQ(rows.field("状态").as_text(), "新");
  rows.edit();
  rows.field("n").set_double(2.5);
  rows.post();
  EXPECT_EQ(ReadRaw(file_, "SELECT id, 状态, n FROM k"), "1,新,2.5");
}

TEST_P(DataSetTest, LocateMatchesWholeValuesExactly) {
  DataSet rows;
  rows.open_table(connection_, "清单表", "Sort", GetParam());
  EXPECT_FALSE(rows.locate("名称", Value("土")));
  EXPECT_FALSE(rows.locate("编号", Value("b")));  // case-sensitive
  EXPECT_TRUE(rows.locate("编号", Value("B")));
  EXPECT_EQ(rows.position(), 1);
  EXPECT_TRUE(rows.locate("工程量", Value(10)));
  EXPECT_EQ(rows.position(), 0);
  EXPECT_FALSE(rows.locate("工程量", Value("")));
  EXPECT_EQ(rows.position(), 0);
}

TEST_P(DataSetTest, BlobFieldsGoToAndComeFromFiles) {
  std::string bytes("sheet\0\x01\xff", 8);
  fixtures::WriteFile(dir_.path() / "in.cll", bytes);
  DataSet rows;
  rows.open_table(connection_, "清单表", "Sort", GetParam());
  rows.edit();
  rows.load_blob_from_file("图", dir_ / "in.cll");
  rows.post();

  DataSet again;
  again.open_table(connection_, "清单表", "Sort");
  again.save_blob_to_file("图", dir_ / "out.cll");
  EXPECT_EQ(fixtures::ReadFile(dir_.path() / "out.cll"), bytes);
  EXPECT_EQ(again.field("图").value(), Value(Blob{bytes}));
  again.next();
  again.save_blob_to_file("图", dir_ / "empty.cll");  // no value: an empty file
  EXPECT_TRUE(fs::exists(dir_.path() / "empty.cll"));
  EXPECT_EQ(fs::file_size(dir_.path() / "empty.cll"), 0u);

  again.edit();
  EXPECT_THROW(again.load_blob_from_file("图", dir_ / "missing.cll"), DbError);
}

TEST_F(DbTest, TransactionScopeRollsBackUnlessCommitted) {
  try {
    Transaction transaction(connection_);
    connection_.exec("DELETE FROM 清单表");
    connection_.exec("INSERT INTO 清单表 (Sort) VALUES (5)");
    throw std::runtime_error("import stopped");
  } catch (const std::runtime_error&) {
  }
  EXPECT_FALSE(connection_.in_transaction());
  EXPECT_EQ(ReadRaw(file_, "SELECT Sort FROM 清单表 ORDER BY Sort"), "1.0|2.0");

  {
    Transaction transaction(connection_);
    DataSet rows;
    rows.open_table(connection_, "清单表");
    rows.append();
    rows.field("Sort").set_int64(5);
    rows.post();
    transaction.commit();
  }
  EXPECT_EQ(ReadRaw(file_, "SELECT Sort FROM 清单表 ORDER BY Sort"), "1.0|2.0|5.0");
}

// Inside a DeferredSync's folder a connection, or a file it attaches, commits without syncing and
// journals in memory, and a rollback still restores the file; outside the folder, read-only, or once
// the scope has ended, the defaults hold. persist() passes over a file the job removed again.
TEST_F(DbTest, DeferredSyncRelaxesCommitsOfFilesInsideItsFolderOnly) {
  auto pragma = [](Connection& connection, const std::string& schema, const std::string& name) {
    auto statement = connection.prepare("PRAGMA " + schema + "." + name);
    return statement.step() ? statement.column(0).as_text() : std::string();
  };
  auto settings = [&](Connection& connection, const std::string& schema) {
    return pragma(connection, schema, "synchronous");
  };
  auto journal = [&](Connection& connection, const std::string& schema) {
    return pragma(connection, schema, "journal_mode");
  };
  const std::string project = dir_ / "工程";
  std::optional<platform::db::DeferredSync> deferred(std::in_place, project);
  fs::create_directories(project + "/11");

  Connection inside;
  inside.open(project + "/11/工程库.DB");
  EXPECT_EQ(settings(inside, "main"), "0");
  EXPECT_EQ(journal(inside, "main"), "memory");
  inside.exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1)");
  try {
    Transaction transaction(inside);
    inside.exec("DELETE FROM t; INSERT INTO t VALUES (2), (3)");
    throw std::runtime_error("import stopped");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(ReadRaw(project + "/11/工程库.DB", "SELECT a FROM t"), "1");
  EXPECT_FALSE(fs::exists(project + "/11/工程库.DB-journal"));

  connection_.attach(project + "/汇总库.DB", "summary");
  EXPECT_EQ(settings(connection_, "summary"), "0");
  EXPECT_EQ(settings(connection_, "main"), "2");  // the fixture's file lies outside the folder
  EXPECT_EQ(journal(connection_, "main"), "delete");

  Connection read_only;
  read_only.open(project + "/11/工程库.DB", platform::db::OpenMode::kReadOnly);
  EXPECT_EQ(settings(read_only, "main"), "2");

  Connection removed;
  removed.open(project + "/gone.db");
  removed.close();
  fs::remove(project + "/gone.db");
  EXPECT_NO_THROW(deferred->persist());

  deferred.reset();
  Connection after;
  after.open(project + "/11/工程库.DB");
  EXPECT_EQ(settings(after, "main"), "2");
  EXPECT_EQ(journal(after, "main"), "delete");
}

// A cursor gives the columns asked for in the order asked, the rows in the order column's order; a
// column the table lacks reads as no value and is named by first_missing; a table or order column
// that does not exist is an error and the cursor stays closed.
TEST_F(DbTest, ACursorWalksTheChosenColumnsOnce) {
  platform::db::TableCursor rows;
  rows.open(connection_, "清单表", {"名称", "没有", "工程量", "编号"}, "Sort");
  std::vector<std::string> seen;
  for (; !rows.eof(); rows.next()) {
    EXPECT_TRUE(rows.value(1).is_null());
    seen.push_back(rows.text(0) + "|" + rows.text(2) + "|" + rows.text(3));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"土方|10|A", "砌墙|3.5|B"}));
  EXPECT_TRUE(rows.value(0).is_null());  // past the end
  EXPECT_TRUE(rows.has_column("sort"));
  EXPECT_TRUE(rows.has_column("图"));  // a column of the table not asked for
  EXPECT_EQ(rows.first_missing({"编号", "没有", "别的"}), "没有");
  EXPECT_EQ(rows.first_missing({"编号", "SORT"}), "");

  connection_.exec("CREATE TABLE 空表 (Sort REAL, 编号 TEXT)");
  rows.open(connection_, "空表", {"编号"}, "Sort");
  EXPECT_TRUE(rows.eof());

  EXPECT_THROW(rows.open(connection_, "没有表", {"编号"}), platform::db::DbError);
  EXPECT_FALSE(rows.is_open());
  EXPECT_THROW(rows.open(connection_, "清单表", {"编号"}, "没有列"), platform::db::DbError);
  EXPECT_FALSE(rows.is_open());
  EXPECT_TRUE(rows.eof());
}

TEST_F(DbTest, ClosingTheConnectionClosesItsDataSets) {
  DataSet rows;
  rows.open_table(connection_, "清单表");
  connection_.close();
  EXPECT_FALSE(rows.is_open());
  EXPECT_EQ(rows.connection(), &connection_);
  rows.open();  // the connection reconnects to its file
  EXPECT_EQ(rows.record_count(), 2);

  DataSet outliving;
  {
    Connection short_lived;
    short_lived.open(file_);
    outliving.open_table(short_lived, "清单表");
  }
  EXPECT_FALSE(outliving.is_open());
  EXPECT_EQ(outliving.connection(), nullptr);
  EXPECT_THROW(outliving.open(), DbError);
}

TEST_F(DbTest, ViewsAndQueriesOpenReadOnly) {
  connection_.exec("CREATE VIEW 视图 AS SELECT 名称 FROM 清单表");
  DataSet view;
  view.open_table(connection_, "视图");
  EXPECT_FALSE(view.writable());
  EXPECT_EQ(view.record_count(), 2);
  EXPECT_THROW(view.append(), DbError);

  DataSet query;
  query.open(connection_, "SELECT 名称, 工程量 * 2 AS 双 FROM 清单表 WHERE 编号 = ?", {Value("B")});
  EXPECT_EQ(query.field("双").as_double(), 7.0);
  EXPECT_THROW(query.edit(), DbError);
}

TEST(DeclaredType, GivesKindAndSize) {
  struct Case {
    const char* declared;
    FieldKind kind;
    int size;
  } cases[] = {
      {"TEXT(50)", FieldKind::kWideString, 50},
      {"text (050)", FieldKind::kWideString, 50},
      {"TEXT", FieldKind::kWideMemo, 0},
      {"VARCHAR(20)", FieldKind::kString, 20},
      {"TEXT(40000)", FieldKind::kWideMemo, 0},
      {"MEMO", FieldKind::kMemo, 0},
      {"REAL", FieldKind::kFloat, 0},
      {"DOUBLE PRECISION", FieldKind::kFloat, 0},
      {"INTEGER", FieldKind::kInteger, 0},
      {"INTEGER UNSIGNED", FieldKind::kOther, 0},
      {"BOOLEAN", FieldKind::kBoolean, 0},
      {"bit", FieldKind::kBoolean, 0},
      {"BLOB", FieldKind::kBlob, 0},
      {"BIGINT", FieldKind::kOther, 0},
      {"", FieldKind::kOther, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.declared);
    auto type = platform::db::ParseDeclaredType(c.declared);
    EXPECT_EQ(type.kind, c.kind);
    EXPECT_EQ(type.size, c.size);
  }
}

TEST(Value, TextAndNumberForms) {
  EXPECT_EQ(Value(2.0).as_text(), "2");
  EXPECT_EQ(Value(0.1 + 0.2).as_text(), "0.3");
  EXPECT_EQ(Value(-0.0).as_text(), "0");
  EXPECT_EQ(Value().as_text(), "");
  EXPECT_EQ(Value(" 1.25 ").as_double(), 1.25);
  EXPECT_EQ(Value(2.5).as_int64(), 3);
  EXPECT_THROW(Value("abc").as_double(), DbError);
}

}  // namespace

// The benchmarks' floor reads each table as often as the measured job read it: a run of a statement
// counts once per table it reads, however many rows it steps over, and writes are not reads.
TEST_F(DbTest, TableReadCountsCountEachRunOfAReadingStatement) {
  connection_.exec("CREATE TABLE 定额表 (编号 TEXT)");
  platform::db::CountTableReads(true);
  auto& select = connection_.cached("SELECT 编号 FROM 清单表 ORDER BY Sort");
  while (select.step()) {
  }
  connection_.cached("SELECT 编号 FROM 清单表 ORDER BY Sort").step();  // a second run, stopped early
  connection_.cached("SELECT 编号 FROM 清单表 ORDER BY Sort").reset();
  connection_.execute("INSERT INTO 定额表 (编号) VALUES ('x')");
  auto join = connection_.prepare("SELECT q.编号 FROM 清单表 q JOIN 定额表 d ON d.编号 = q.编号");
  join.step();
  platform::db::CountTableReads(false);
  connection_.cached("SELECT 编号 FROM 清单表 ORDER BY Sort").step();  // not counted once off

  const auto counts = platform::db::CountedTableReads();
  const std::string file = fs::absolute(file_).string();
  EXPECT_EQ(counts.at({file, "清单表"}), 3);
  EXPECT_EQ(counts.at({file, "定额表"}), 1);
  EXPECT_EQ(counts.size(), 2u);
}
