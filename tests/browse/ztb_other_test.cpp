/*
 * Tests two importers, one for the nested 其他项目 items and one for day work, by comparing rows in
 * order of insertion. Both take the 取费标准ID from the enclosing 分部 element and not from the row. The
 * day work checks also pin the attribute from which the cost kind is read.
 */
#include <gtest/gtest.h>

#include "browse/ztb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// Leaves the element open so that children can follow. The caller has to add the closing tag,
// which LeafItem does at once.
std::string OpenItem(const std::string& number, const std::string& extra = "备注='r'") {
  return "<其他项目明细 序号='" + number + "' 名称='n" + number + "' 单位='项' 费用代号='C' 费率='' 费用类别='1' " + extra + ">";
}
std::string LeafItem(const std::string& number, const std::string& extra = "备注='r'") {
  return OpenItem(number, extra) + "</其他项目明细>";
}

TEST(ZtbOtherItems, NestingFollowsTheElementsNotTheNumbers) {
  SectionFixture f;
  // 3.1 stands at the top level with no item 3 before it. It is stored as it is, and no row is
  // made up for the missing parent.
  const std::string xml = "<其他项目><其他项目分部 取费标准ID='0'>" + OpenItem("1") + LeafItem("1.1") + LeafItem("1.2") +
                          "</其他项目明细>" + LeafItem("2", "") + LeafItem("3.1") +
                          "</其他项目分部><其他项目分部 取费标准ID='1'>" + LeafItem("1") + "</其他项目分部></其他项目>";
  browse::ImportZtbOtherItems(f.staging, browse_tests::kUnitId, f.Section(xml));
  EXPECT_EQ(f.Rows("select 序号, 取费标准ID, 备注, 工程ID from 其他项目 order by rowid"),
            (Rows{{"1", "0", "r", "7"},
                  {"1.1", "0", "r", "7"},
                  {"1.2", "0", "r", "7"},
                  {"2", "0", "<null>", "7"},
                  {"3.1", "0", "r", "7"},
                  {"1", "1", "r", "7"}}));
}

// The nesting is walked without recursion: a depth no call stack would survive reads to its end.
TEST(ZtbOtherItems, AnyDepth) {
  constexpr int kDepth = 20000;
  std::string xml = "<其他项目><其他项目分部 取费标准ID='0'>";
  // Each element opens inside the one before it, so the loop below must close exactly as many.
  for (int i = 0; i < kDepth; ++i) xml += OpenItem(std::to_string(i), "");
  for (int i = 0; i < kDepth; ++i) xml += "</其他项目明细>";
  xml += "</其他项目分部></其他项目>";
  SectionFixture f;
  browse::ImportZtbOtherItems(f.staging, 1, f.Section(xml));
  // 序号 is compared as a number because as text 9999 would rank above 19999. A maximum of 19999
  // together with a count of 20000 shows that the innermost item was reached and none was lost.
  EXPECT_EQ(f.Rows("select count(*), min(序号), max(cast(序号 as integer)) from 其他项目"),
            (Rows{{std::to_string(kDepth), "0", std::to_string(kDepth - 1)}}));
}

TEST(ZtbDayWork, RowsTakeTheirGroupsFeeStandardAndTheCostKind) {
  SectionFixture f;
  // The attribute is called 费用类型, but its value is stored in the column 费用类别.
  const std::string item = "<计日工明细 编码='J1' 名称='普工' 单位='工日' 工程量='2' 单价='100' 合价='200' 费用类型='材料'/>";
  browse::ImportZtbDayWork(f.staging, browse_tests::kUnitId,
                           f.Section("<计日工><计日工分部 取费标准ID='0'>" + item +
                                     "</计日工分部><计日工分部 取费标准ID='2'>" + item + "</计日工分部></计日工>"));
  EXPECT_EQ(f.Rows("select 取费标准ID, 编码, 费用类别, 备注 from 计日工 order by rowid"),
            (Rows{{"0", "J1", "材料", "<null>"}, {"2", "J1", "材料", "<null>"}}));

  SectionFixture g;
  // The row now uses the column's name 费用类别 for the attribute. That is not accepted in its place,
  // and the error names 费用类型.
  const auto section = g.Section("<计日工><计日工分部 取费标准ID='0'><计日工明细 编码='J1' 名称='普工' 单位='工日' "
                                 "工程量='2' 单价='100' 合价='200' 费用类别='材料'/></计日工分部></计日工>");
  const std::string error = browse_tests::LoadErrorOf([&] { browse::ImportZtbDayWork(g.staging, 1, section); });
  EXPECT_NE(error.find("费用类型"), std::string::npos) << error;
}

}  // namespace
