/*
 * Checks how a 措施项目 section is split over two tables: groups and items of the technical half go to
 * 措施表, lump sums of the other half to 其他措施. The builders make one element each and Part joins both
 * halves under one fee standard. The order of insertion is part of what is tested, since it
 * differs from the order in the document.
 */
#include <gtest/gtest.h>

#include "browse/ztb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// The default fee standard 9 differs from the 2 and 5 of the parts, so an expected row shows
// whether the value came from the item or from its part.
std::string Item(const std::string& name, const std::string& fee = "9") {
  return "<清单项目 编码='I' 名称='" + name + "' 单位='项' 工程量='1' 取费标准ID='" + fee + "'/>";
}

std::string Group(const std::string& number, const std::string& children, const std::string& extra = "") {
  return "<技术措施费用 序号='" + number + "' 名称='G" + number + "' 单位='项' " + extra + ">" + children +
         "</技术措施费用>";
}

// The default extra holds the rate, base and total together. A test that passes its own text
// replaces all three and so can leave some out.
std::string LumpSum(const std::string& number, const std::string& extra = "费率='1.5' 计算基数='100' 合价='1.5'") {
  return "<措施费用 序号='" + number + "' 名称='L" + number + "' 单位='项' 费用代号='C' 费用类别='1' " + extra + "/>";
}

std::string Part(const std::string& fee, const std::string& technical, const std::string& other) {
  return "<措施项目分部 取费标准ID='" + fee + "'><技术措施部分>" + technical + "</技术措施部分><其他措施部分>" + other +
         "</其他措施部分></措施项目分部>";
}

// Below one node the nested groups (each group row first) come before the node's own items; groups
// carry their part's 取费标准ID, items their own; all parts of the first 措施项目分部 come first.
TEST(ZtbMeasures, GroupsItemsAndLumpSumsInOrder) {
  SectionFixture f;
  // In the document "direct" comes first and a1 stands before group 1.1. In the table 1.1 and its
  // n1 come before a1 and a2, and "direct" comes last in its part, after both groups.
  const std::string first = Part("2",
                                 Item("direct") + Group("1", Item("a1") + Group("1.1", Item("n1")) + Item("a2"),
                                                        "是否税前项目='true'") +
                                     Group("2", Item("b1")),
                                 LumpSum("1") + LumpSum("2", "费率='2'"));
  const std::string second = Part("5", Group("1", Item("c1", "5")), LumpSum("1"));
  browse::ImportZtbMeasures(f.staging, browse_tests::kUnitId,
                            f.Section("<措施项目>" + first + second + "</措施项目>"));
  // Group 1 is marked 是否税前项目='true', yet its row has null in that column and the items below it
  // have 0: the mark is neither stored nor passed down.
  const Rows expected = {{"部", "1", "G1", "2", "<null>"},  {"部", "1.1", "G1.1", "2", "<null>"},
                         {"项", "I", "n1", "9", "0"},       {"项", "I", "a1", "9", "0"},
                         {"项", "I", "a2", "9", "0"},       {"部", "2", "G2", "2", "<null>"},
                         {"项", "I", "b1", "9", "0"},       {"项", "I", "direct", "9", "0"},
                         {"部", "1", "G1", "5", "<null>"},  {"项", "I", "c1", "5", "0"}};
  EXPECT_EQ(f.Rows("select Mark, 编号, 名称, 取费标准ID, 是否税前项目 from 措施表 order by rowid"), expected);
  // Lump sums take the 取费标准ID of their part. 计算基数 fills the column of that name and leaves 计算基础
  // null, and L2 shows that a rate alone is enough for a row.
  EXPECT_EQ(f.Rows("select 取费标准ID, 序号, 名称, 计算基数, 计算基础, 费率, 合价, 备注 from 其他措施 order by rowid"),
            (Rows{{"2", "1", "L1", "100", "<null>", "1.5", "1.5", "<null>"},
                  {"2", "2", "L2", "<null>", "<null>", "2", "<null>", "<null>"},
                  {"5", "1", "L1", "100", "<null>", "1.5", "1.5", "<null>"}}));
}

TEST(ZtbMeasures, MissingRateOfALumpSumIsNoted) {
  SectionFixture f;
  // The section is built outside the lambda, so the error caught can only come from the import.
  const auto section = f.Section("<措施项目>" + Part("1", "", LumpSum("1", "")) + "</措施项目>");
  const std::string error = browse_tests::LoadErrorOf([&] { browse::ImportZtbMeasures(f.staging, 1, section); });
  EXPECT_NE(error.find("费率"), std::string::npos) << error;
}

TEST(ZtbMeasures, APartWithoutEitherHalfReadsTheOther) {
  SectionFixture f;
  // The first part has just the other half and the second just the technical half, so a missing
  // half must end neither its part nor the section.
  browse::ImportZtbMeasures(f.staging, 1,
                            f.Section("<措施项目><措施项目分部 取费标准ID='1'><其他措施部分>" + LumpSum("1") +
                                      "</其他措施部分></措施项目分部><措施项目分部 取费标准ID='2'><技术措施部分>" +
                                      Item("x") + "</技术措施部分></措施项目分部></措施项目>"));
  EXPECT_EQ(f.Column("其他措施", "名称"), std::vector<std::string>{"L1"});
  EXPECT_EQ(f.Column("措施表", "名称"), std::vector<std::string>{"x"});
}

}  // namespace
