#include "common/attribute_reader.h"

#include <gtest/gtest.h>

#include "common/import_issues.h"
#include "common/row_writer.h"
#include "platform/db/connection.h"

namespace {

// An element with few attributes is read from a list made at the first read, one with many from the
// document; either way the first attribute of a name is read and only an absent one is noted.
TEST(AttributeReader, ReadsTheFirstOfANameWhateverTheElementsSize) {
  for (int extra : {0, 100}) {
    SCOPED_TRACE(extra);
    std::string element = "<定额项目 编码=\"A\" 单位=\"\"";
    for (int i = 0; i < extra; ++i) element += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    element += " 编码=\"B\" 名称=\"末\"/>";
    platform::xml::Document doc;
    ASSERT_TRUE(doc.LoadBytes(element));
    ImportIssues issues;
    AttributeReader read(doc.Root(), issues);
    EXPECT_EQ(read.Required("编码"), "A");
    EXPECT_EQ(read.Required("名称"), "末");
    EXPECT_EQ(read.Required("单位"), "");
    EXPECT_TRUE(read.Has("单位"));
    EXPECT_FALSE(read.Has("编"));
    EXPECT_EQ(read.Optional("工程量"), "");
    EXPECT_EQ(read.Required("工程量"), "");
    EXPECT_EQ(issues.Report(), "文件缺少以下属性，已按空值导入：\r\n  定额项目 的属性 工程量（1 行）\r\n");
  }
}

TEST(ImportIssues, MissingAttributesAndUnconvertedTextsAreCountedAndReportedOnce) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes(R"(<a><清单项目 编码="1"/><清单项目/><清单项目/></a>)"));
  ImportIssues issues;
  for (auto item : doc.Root().Children()) {
    AttributeReader read(item, issues);
    read.Required("编码");
    read.Optional("单位");
  }
  platform::db::Connection connection;
  connection.open_memory();
  connection.exec(R"(CREATE TABLE "清单表" ("名称" TEXT, "工程量" REAL))");
  {
    RowWriter rows(connection, "清单表", issues);
    for (const char* quantity : {"1.5", "abc", "", "x"}) {
      rows.Append();
      rows.Set("名称", "土方");
      rows.Set("工程量", quantity);
      rows.Post();
    }
  }
  EXPECT_EQ(issues.Report(),
            "文件缺少以下属性，已按空值导入：\r\n  清单项目 的属性 编码（2 行）\r\n"
            "以下数值无法识别，已按空值导入：\r\n  清单表 的列 工程量（2 行）\r\n");
  issues.clear();
  EXPECT_TRUE(issues.empty());
  EXPECT_EQ(issues.Report(), "");
}

// A text a column cannot take is listed by the element it came from: its 编码 and 名称 (its name when it
// has neither), the attribute, and the text, so that the user can mend the file.
TEST(ImportIssues, AnUnconvertedTextIsNamedByTheElementItCameFrom) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes(R"(<a>
    <清单项目 编码="010101001001" 名称="挖土方" 工程量="1e400"/>
    <清单项目 编码="010101002001" 名称="回填" 工程量="NaN"/>
    <清单项目 编码="010101003001" 名称="运土" 工程量="2"/>
    <人材机 单价="-inf"/></a>)"));
  ImportIssues issues;
  platform::db::Connection connection;
  connection.open_memory();
  connection.exec(R"(CREATE TABLE "清单表" ("编码" TEXT, "工程量" REAL))");
  {
    RowWriter rows(connection, "清单表", issues);
    for (auto item : doc.Root().Children()) {
      AttributeReader read(item, issues);
      rows.Append();
      rows.Set("编码", read.Optional("编码"));
      rows.Set("工程量", read.Has("单价") ? read.Required("单价") : read.Required("工程量"));
      rows.Post();
    }
  }
  EXPECT_EQ(issues.Report(),
            "以下数值无法识别，已按空值导入：\r\n  清单表 的列 工程量（3 行）\r\n"
            "    编码 010101001001 名称 挖土方 的属性 工程量=“1e400”\r\n"
            "    编码 010101002001 名称 回填 的属性 工程量=“NaN”\r\n"
            "    人材机 的属性 单价=“-inf”\r\n");
}

// A quantity kept as text that is no number is named by its element (the first line of a bill item's
// name); a number, blanks around it or not, and an empty text are no finding. A later copy into a
// number column that cannot take the text names the same element.
TEST(ImportIssues, AQuantityThatIsNoNumberIsNamedByItsElementAndSoIsItsLaterCopy) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes(R"(<a>
    <清单项目 编码="1" 名称="挖土方&#13;&#10;1.三类土" 工程量="１２"/>
    <清单项目 编码="2" 名称="回填" 工程量="1e400"/>
    <清单项目 编码="3" 名称="运土" 工程量="NaN"/>
    <清单项目 编码="4" 名称="砌墙" 工程量="12 m3"/>
    <清单项目 编码="5" 名称="抹灰" 工程量=" 12.5 "/>
    <清单项目 编码="6" 名称="刷漆" 工程量=""/>
    <清单项目 编码="7" 名称="铺砖" 工程量="-1E3"/></a>)"));
  ImportIssues issues;
  for (auto item : doc.Root().Children()) {
    AttributeReader read(item, issues);
    issues.NoteIfNotNumber("清单表", "工程量", read.Required("工程量"));
  }
  platform::db::Connection connection;
  connection.open_memory();
  connection.exec(R"(CREATE TABLE "预算_分部和措施表" ("工程量" REAL))");
  {
    // The copy reads the work table after every element was read.
    RowWriter rows(connection, "预算_分部和措施表", issues);
    for (const char* text : {"１２", "12.5"}) {
      rows.Append();
      rows.Set("工程量", text);
      rows.Post();
    }
  }
  EXPECT_EQ(issues.Report(),
            "以下数值无法识别，已按空值导入：\r\n  预算_分部和措施表 的列 工程量（1 行）\r\n"
            "    编码 1 名称 挖土方 的属性 工程量=“１２”\r\n"
            "以下数值不是数字，已按原文导入：\r\n  清单表 的列 工程量（4 行）\r\n"
            "    编码 1 名称 挖土方 的属性 工程量=“１２”\r\n"
            "    编码 2 名称 回填 的属性 工程量=“1e400”\r\n"
            "    编码 3 名称 运土 的属性 工程量=“NaN”\r\n"
            "    编码 4 名称 砌墙 的属性 工程量=“12 m3”\r\n");
}

}  // namespace
