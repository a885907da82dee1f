/*
 * Checks that a table created from a named kind ends up with the columns its spec list gives. A
 * spec is a text of name, type and size joined by colons, and the tests compare the lists with
 * what is read back from a scratch database file. As the list itself serves as the expected value
 * there, its content is pinned separately by size, first and last entry and spot checks by
 * position.
 */
#include "common/table_defs.h"

#include <gtest/gtest.h>

#include <set>

#include "common/table_copy.h"
#include "fixtures/db_test_support.h"
#include "fixtures/scratch_folder.h"

namespace {

using dbtest::Columns;
using dbtest::Sql;

std::string Names(const std::vector<std::string>& specs) {
  std::string names;
  for (const auto& spec : specs) names += (names.empty() ? "" : ",") + spec.substr(0, spec.find(':'));
  return names;
}

TEST(CreateTableBySpec, EachKindCreatesExactlyItsColumnsInOrder) {
  struct Case {
    const char* kind;
    size_t count;
    const char* last;
  } cases[] = {
      {"项目_工程汇总", 54, "Mark:TEXT:4"},       {"招标费率表", 5, "标志:TEXT:4"},
      {"费用汇总", 11, "专业取费:TEXT:100"},      {"总价措施", 12, "专业取费:TEXT:100"},
      {"招标_其他项目", 12, "专业取费:TEXT:100"}, {"招标_计日工", 10, "专业取费:TEXT:100"},
      {"分部汇总", 82, "汇总_税前税后:TEXT:4"},
  };
  // One file and one table name serve all the cases, so from the second case on the creation also
  // has to replace the previous kind's table.
  fixtures::ScratchFolder dir;
  std::string file = dir / "汇总库.DB";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<std::string> specs = TableSpecsForKind(c.kind);
    ASSERT_EQ(specs.size(), c.count);
    EXPECT_EQ(specs.front(), "Sort:REAL:0");
    EXPECT_EQ(specs.back(), c.last);
    // A column name listed twice would make the set smaller than the list.
    std::set<std::string> unique;
    for (const auto& spec : specs) unique.insert(spec.substr(0, spec.find(':')));
    EXPECT_EQ(unique.size(), specs.size());

    ASSERT_TRUE(CreateTableBySpec(file, "表", c.kind));
    EXPECT_EQ(Columns(file, "表"), Names(specs));
    std::vector<std::string> read;
    ASSERT_TRUE(DbFieldSpecs(file, "表", read));
    EXPECT_EQ(read, specs);  // types and sizes as listed
  }
}

TEST(CreateTableBySpec, ListsHoldTheirDistinctiveColumns) {
  const auto& project = ProjectSummarySpecs();
  EXPECT_EQ(project[43], "规费、税金计价合计:REAL:0");
  EXPECT_EQ(project[3], "工程号:TEXT:100");
  const auto& division = DivisionSummarySpecs();
  EXPECT_EQ(division[17], "KEY:REAL:0");
  EXPECT_EQ(division[18], "Mark:TEXT:8");
  EXPECT_EQ(division[9], "工作内容:TEXT:0");
  EXPECT_EQ(FeeSummarySpecs()[2], "费用类别:INTEGER:0");
  EXPECT_EQ(DayWorkSpecs()[7], "费用类型:INTEGER:0");
  EXPECT_EQ(TableSpecsForKind("招标_其他项目"), LumpSumMeasureSpecs());
  EXPECT_TRUE(TableSpecsForKind("其他").empty());
}

TEST(CreateTableBySpec, ReplacesTheTableWhateverKindMadeIt) {
  fixtures::ScratchFolder dir;
  std::string file = dir / "工程库.DB";
  // The table is first built from another kind, so the final columns show that the kind argument,
  // not the table name, decides the layout.
  ASSERT_TRUE(CreateTableBySpec(file, "招标_计日工", "招标费率表"));
  Sql(file, "INSERT INTO 招标_计日工 (Sort, 名称) VALUES (1, 'x')");
  ASSERT_TRUE(CreateTableBySpec(file, "招标_计日工", "招标_计日工"));
  EXPECT_EQ(Sql(file, "SELECT count(*) FROM 招标_计日工"), "0");
  EXPECT_EQ(Columns(file, "招标_计日工"), Names(DayWorkSpecs()));
}

}  // namespace
