#include "common/column_map.h"

#include <gtest/gtest.h>

#include "platform/db/connection.h"

namespace {

std::string WithPercent(std::string_view text) { return std::string(text) + "%"; }

// One attribute into several columns is read, and noted missing, once per row; a column of an
// absent attribute read "if present" keeps its value; the conversion runs before the column's own.
TEST(ColumnMap, CopiesAttributesToColumnsReadingEachOnce) {
  platform::db::Connection connection;
  connection.open_memory();
  connection.exec(R"(CREATE TABLE "材料" ("基价" REAL, "预算单价" REAL, "备注" TEXT DEFAULT '无',
                                          "费率" TEXT, "单位" TEXT))");
  const ColumnMap columns{{"基价", "单价"},
                          {"预算单价", "单价"},
                          {"备注", "备注", AttributePresence::kIfPresent},
                          {"费率", "费率", AttributePresence::kOptional, WithPercent},
                          {"单位", "单位"}};
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes(R"(<材料表><材料 单价="12.5" 费率="3" 单位="t"/><材料 备注="甲供"/></材料表>)"));
  ImportIssues issues;
  {
    RowWriter rows(connection, "材料", issues);
    for (auto element : doc.Root().Children()) {
      rows.Append();
      columns.Write(AttributeReader(element, issues), rows);
      rows.Post();
    }
  }
  platform::db::DataSet check;
  check.open(connection, R"(SELECT "基价", "预算单价", "备注", "费率", "单位" FROM "材料" ORDER BY rowid)");
  std::vector<std::string> rows;
  for (check.first(); !check.eof(); check.next()) {
    std::string row;
    for (int i = 0; i < check.field_count(); ++i) row += check.field(i).as_text() + "|";
    rows.push_back(row);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"12.5|12.5|无|3%|t|", "||甲供|%||"}));
  EXPECT_EQ(
      issues.Report(),
      "文件缺少以下属性，已按空值导入：\r\n  材料 的属性 单价（1 行）\r\n  材料 的属性 单位（1 行）\r\n");
}

}  // namespace
