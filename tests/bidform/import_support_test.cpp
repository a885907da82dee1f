#include "bidform/import_support.h"

#include <gtest/gtest.h>

#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace {

using bidform::ImportIssues;

// An element with few attributes is read from a list made at the first read, one with many from the
// document; either way the first attribute of a name is read and only an absent one is noted.
TEST(ImportSupport, AttributeReaderReadsTheFirstOfANameWhateverTheElementsSize) {
  for (int extra : {0, 100}) {
    SCOPED_TRACE(extra);
    std::string element = "<定额项目 编码=\"A\" 单位=\"\"";
    for (int i = 0; i < extra; ++i) element += " x" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    element += " 编码=\"B\" 名称=\"末\"/>";
    platform::xml::Document doc;
    ASSERT_TRUE(doc.LoadBytes(element));
    ImportIssues issues;
    bidform::AttributeReader read(doc.Root(), issues);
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

TEST(ImportSupport, MissingAttributesAndUnconvertedTextsAreCountedAndReportedOnce) {
  platform::xml::Document doc;
  ASSERT_TRUE(doc.LoadBytes(R"(<a><清单项目 编码="1"/><清单项目/><清单项目/></a>)"));
  ImportIssues issues;
  for (auto item : doc.Root().Children()) {
    bidform::AttributeReader read(item, issues);
    read.Required("编码");
    read.Optional("单位");
  }
  platform::db::Connection connection;
  connection.open_memory();
  connection.exec(R"(CREATE TABLE "清单表" ("名称" TEXT, "工程量" REAL))");
  {
    bidform::RowWriter rows(connection, "清单表", issues);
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

TEST(ImportSupport, FeeStandardLookupsReadTheUnitAndTheMappingFileOnce) {
  fixtures::ScratchFolder dir;
  fixtures::WriteFile(
      dir.path() / "41" / "GxZb.Gf",
      platform::Utf8ToCp936("[取费标准]\r\n1=建筑工程|专业_建筑\r\n2=\r\n3=无对照|\r\n4=无竖线\r\n"));
  fixtures::WriteFile(dir.path() / "GxZb.QnSys",
                      platform::Utf8ToCp936("[取费标准对应岚拓单价取费]\r\n建筑工程=建筑单价\r\n"
                                            "[岚拓取费对应岚拓段名]\r\n建筑单价=建筑工程段\r\n"));
  bidform::IniSnapshot mapping(dir / "GxZb.QnSys");
  bidform::FeeStandardLookup lookup(dir / "41", mapping);
  struct Case {
    const char* id;
    const char* name;
    const char* fee_table;
    const char* professional;
  } cases[] = {{"1", "建筑工程", "建筑单价", "专业_建筑"},
               {"2", "", "", ""},
               {"3", "无对照", "", ""},
               {"4", "", "", "无竖线"},  // a value without "|" names no standard
               {"9", "", "", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(lookup.FeeStandardName(c.id), c.name);
    EXPECT_EQ(lookup.UnitPriceFeeTable(c.id), c.fee_table);
    EXPECT_EQ(lookup.ProfessionalFeeTable(c.id), c.professional);
  }
  EXPECT_EQ(lookup.SectionOfFeeStandard("1").section_name, "建筑工程段");
  EXPECT_EQ(lookup.SectionOfFeeStandard("0").fee_table, "工程总价");
  EXPECT_EQ(lookup.SectionOfFeeStandard("0").section_name, "工程总价");
  EXPECT_EQ(lookup.SectionNameOfFeeTable("建筑单价"), "建筑工程段");
  EXPECT_EQ(lookup.SectionNameOfFeeTable(""), "");
  EXPECT_EQ(mapping.Read("取费标准对应岚拓单价取费", "无", "默认"), "默认");
}

}  // namespace
