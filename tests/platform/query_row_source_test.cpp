#include "platform/forms/query_row_source.h"

#include <gtest/gtest.h>

#include "platform/db/error.h"
#include "platform/forms/grid.h"
#include "platform/forms/mem_table.h"

namespace {

using platform::forms::QueryRowSource;

class QueryRowSourceTest : public ::testing::Test {
 protected:
  QueryRowSourceTest() : form_("TBrowse"), grid_(form_.Add<platform::forms::Grid>("DBGridQd")) {
    connection_.open_memory();
    connection_.exec(R"(CREATE TABLE "清单表" ("编号" TEXT, "名称" TEXT, "数量" REAL))");
    connection_.exec(R"(INSERT INTO "清单表" VALUES ('3', '土方', 10), ('10', '砌体', 2.5),
                        ('2', NULL, 10), ('1', '土方', NULL))");
    grid_.AddColumn("编号");
    grid_.AddColumn("名称");
    grid_.source = &source_;
  }
  // The 编号 of the rows shown, in order.
  std::string Shown() {
    std::string codes;
    for (std::size_t row = 0; row < source_.RecordCount(); ++row) codes += grid_.DrawCell(row, 0).text + " ";
    return codes;
  }

  platform::db::Connection connection_;
  platform::forms::Form form_;
  platform::forms::Grid& grid_;
  QueryRowSource source_;
};

TEST_F(QueryRowSourceTest, SortsByFieldsAndFiltersTheRowsRead) {
  source_.Open(connection_, R"(SELECT * FROM "清单表" WHERE "编号" <> ?)", {"9"});
  EXPECT_EQ(Shown(), "3 10 2 1 ");
  // Numbers by value, no value first, equal keys in the query's order; texts byte for byte.
  source_.SetSortOrder("数量; 编号");
  EXPECT_EQ(Shown(), "1 10 2 3 ");
  source_.SetSortOrder("名称");
  EXPECT_EQ(Shown(), "2 3 1 10 ");
  source_.SetFilter([](const platform::forms::RowSource& row) { return row.FieldText("名称") == "土方"; });
  EXPECT_EQ(Shown(), "3 1 ");
  EXPECT_EQ(source_.CurrentRow(), 0u);
  source_.MoveTo(1);
  EXPECT_EQ(source_.FieldText("编号"), "1");
  EXPECT_EQ(source_.FieldText("没有"), "");
  // What changed in the file shows after a refresh, under the same order and filter.
  connection_.exec(R"(INSERT INTO "清单表" VALUES ('0', '土方', 1))");
  source_.Refresh();
  EXPECT_EQ(Shown(), "3 1 0 ");
  source_.SetFilter({});
  source_.SetSortOrder("");
  EXPECT_EQ(Shown(), "3 10 2 1 0 ");
}

TEST_F(QueryRowSourceTest, RefusesEdits) {
  source_.Open(connection_, R"(SELECT * FROM "清单表")");
  EXPECT_FALSE(grid_.EditCell(0, 1, "石方"));
  EXPECT_EQ(source_.FieldText("名称"), "土方");
  source_.Refresh();
  EXPECT_EQ(source_.FieldText("名称"), "土方");
  // A grid over an in-memory table takes the same edit, unless the column is read-only.
  auto& table = form_.Add<platform::forms::MemTable>("MemTableQd");
  table.AddField("名称", platform::forms::FieldType::kText);
  table.CreateDataSet();
  table.Append();
  grid_.source = &table;
  EXPECT_TRUE(grid_.EditCell(0, 1, "石方"));
  EXPECT_EQ(table.FieldText("名称"), "石方");
  grid_.columns[1].read_only = true;
  EXPECT_FALSE(grid_.EditCell(0, 1, "砂"));
}

TEST_F(QueryRowSourceTest, AFailedQueryLeavesTheSourceClosed) {
  source_.Open(connection_, R"(SELECT * FROM "清单表")");
  EXPECT_THROW(source_.Open(connection_, R"(SELECT * FROM "没有的表")"), platform::db::DbError);
  EXPECT_FALSE(source_.Active());
  EXPECT_EQ(source_.RecordCount(), 0u);
  EXPECT_EQ(grid_.DrawCell(0, 0).text, "");
}

}  // namespace
