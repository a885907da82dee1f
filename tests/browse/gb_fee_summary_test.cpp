/*
 * Checks how nested fee groups are flattened into 费用汇总 rows, and what a line with missing
 * attributes does to the load. Line builds both plain lines and groups, and the rows are read back
 * in rowid order, which shows the order of insertion.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// Code is the name with a C in front, so each expected row can be traced to its element.
std::string Line(const std::string& name, const std::string& element = "Line", const std::string& children = "") {
  return "<" + element + " Name='" + name + "' Code='C" + name + "' Kind='1'>" + children + "</" + element + ">";
}

TEST(GbFeeSummary, GroupsStandBeforeTheirMembersAtAnyDepth) {
  SectionFixture f;
  // The inner group sits between o1 and o2, so the expected order proves a depth-first walk: o2
  // comes only after i1 and i2.
  const std::string inner = Line("inner", "UnitWorksSummaryGroup", Line("i1") + Line("i2"));
  const std::string outer = Line("outer", "UnitWorksSummaryGroup", Line("o1") + inner + Line("o2"));
  // A line of another name is never descended into; an empty group gives its own row.
  browse::ImportGbFeeSummary(f.staging, 5,
                             f.Section("<UnitWorksSummary>" + outer + Line("plain", "Line", Line("hidden")) +
                                       Line("empty", "UnitWorksSummaryGroup") + "</UnitWorksSummary>"));
  EXPECT_EQ(f.Rows("select 费用名称, 费用代码, 费用类别, 工程ID from 费用汇总 order by rowid"),
            (Rows{{"outer", "Couter", "1", "5"},
                  {"o1", "Co1", "1", "5"},
                  {"inner", "Cinner", "1", "5"},
                  {"i1", "Ci1", "1", "5"},
                  {"i2", "Ci2", "1", "5"},
                  {"o2", "Co2", "1", "5"},
                  {"plain", "Cplain", "1", "5"},
                  {"empty", "Cempty", "1", "5"}}));
}

TEST(GbFeeSummary, OptionalColumnsAndMissingRequiredOnes) {
  SectionFixture f;
  const auto summary = f.Section("<UnitWorksSummary><Line Name='a' Code='A' Kind='2' Rate='3' Remark='r'/>"
                                 "<Line Name='b' Kind='1'/></UnitWorksSummary>");
  // Line b lacks Code and ends the load, but the row of line a, written before it, stays in the
  // table.
  const std::string error = browse_tests::LoadErrorOf([&] { browse::ImportGbFeeSummary(f.staging, 5, summary); });
  EXPECT_NE(error.find("Code"), std::string::npos) << error;
  EXPECT_EQ(f.Rows("select 计算基数, 费率, 金额, 备注, 取费标准ID, 序号 from 费用汇总 order by rowid"),
            (Rows{{"<null>", "3", "<null>", "r", "<null>", "<null>"}}));
}

}  // namespace
