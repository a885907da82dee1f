#include "common/table_index.h"

#include <gtest/gtest.h>

#include "platform/db/connection.h"
#include "platform/db/data_set.h"

namespace {

class TableIndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    connection_.open_memory();
    connection_.exec(R"(CREATE TABLE "材料" ("Sort" INTEGER, "编码" VARCHAR(4), "名称" TEXT, "数量" REAL))");
    connection_.exec(R"(INSERT INTO "材料" VALUES (1, 'A1', '水泥', 1), (2, 'a1', NULL, NULL),
                        (3, 'A1', '砂', 2), (4, '甲乙', '石', 3))");
    rows_.open_table(connection_, "材料", "Sort");
  }
  platform::db::Connection connection_;
  platform::db::DataSet rows_;
};

// Finds what locate finds: the first row of a text, byte for byte; no value is the empty text in a
// text column only.
TEST_F(TableIndexTest, FindsTheFirstRowOfATextAsLocateDoes) {
  TableIndex codes(rows_, "编码");
  EXPECT_EQ(codes.Find("A1"), 0);
  EXPECT_EQ(codes.Find("a1"), 1);
  EXPECT_EQ(codes.Find("甲乙"), 3);
  EXPECT_FALSE(codes.Contains("A"));
  TableIndex names(rows_, "名称");
  EXPECT_EQ(names.Find(""), 1);
  TableIndex numbers(rows_, "数量");
  EXPECT_FALSE(numbers.Contains(""));
  EXPECT_EQ(numbers.Find("2"), 2);
  EXPECT_EQ(rows_.position(), 0);
}

// A text wider than the column's declared size in code page 936 is refused without a search, as the
// locate of the data-access layer refuses it; memos and missing columns as stated.
TEST_F(TableIndexTest, LocateRefusesTextsWiderThanTheColumn) {
  TableIndex codes(rows_, "编码");
  EXPECT_TRUE(codes.WidthAllows("甲乙"));
  EXPECT_FALSE(codes.WidthAllows("甲乙丙"));
  EXPECT_EQ(codes.FindAsDbLocate("甲乙"), 3);
  EXPECT_TRUE(TableIndex(rows_, "名称").WidthAllows(std::string(40000, 'x')));
  TableIndex missing(rows_, "单价");
  EXPECT_FALSE(missing.WidthAllows(""));
  EXPECT_FALSE(missing.Contains(""));
}

}  // namespace
