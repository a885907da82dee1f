/*
 * Feeds small hand-built 分部分项 sections to the bill importer and compares the rows it leaves in
 * 清单表. The string builders nest into one another, quotas in items in divisions, and Load wraps the
 * result, imports it under the fixture's unit id and reads the table back. Each SectionFixture
 * starts with an empty table, so a test that needs a second load makes a second fixture. Bad input
 * is checked through the error text of the load or a thrown exception, after which PubProgress has
 * to be null again.
 */
#include <gtest/gtest.h>

#include "browse/ztb_sections.h"
#include "common/progress_window.h"
#include "section_fixture.h"

namespace {

using browse_tests::Memo;
using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// Arguments are pasted unescaped into single-quoted attributes. A line break in a name must
// therefore be written as &#13;&#10;, since an XML parser turns a literal one in an attribute into
// a space.
std::string Item(const std::string& name, const std::string& children = "", const std::string& extra = "") {
  return "<清单项目 编码='I' 名称='" + name + "' 单位='m3' 工程量='1' 取费标准ID='3' " + extra + ">" + children +
         "</清单项目>";
}

// The name is fixed as q while the code varies, so expected rows show where quotas stand but do
// not tell q1 from q2.
std::string Quota(const std::string& code, const std::string& extra = "", const std::string& children = "") {
  return "<定额项目 编码='" + code + "' 名称='q' 单位='m3' 工程量='1' 取费标准ID='3' " + extra + ">" + children +
         "</定额项目>";
}

std::string Division(const std::string& name, const std::string& tax, const std::string& children) {
  return "<分部 名称='" + name + "' 是否税前项目='" + tax + "'>" + children + "</分部>";
}

// The rowid gives the order of insertion, so the result shows the order in which the importer
// wrote its rows.
Rows Load(SectionFixture& f, const std::string& body) {
  browse::ImportZtbBoqSection(f.staging, browse_tests::kUnitId, f.Section("<分部分项>" + body + "</分部分项>"));
  return f.Rows("select Mark, 名称, 是否税前项目 from 清单表 order by rowid");
}

// Rows stand depth first in document order: a division before everything in it, an item before its
// description rows and then its quotas; elements of other names are skipped.
TEST(ZtbBoq, RowOrderAndMarksOfNestedDivisions) {
  SectionFixture f;
  // The second line of X becomes a 描述 row ahead of q1 and q2. 注释 leaves no row, and q3, which
  // stands directly in D1 without a 定额 element around it, still gives one after D2 and Y.
  const Rows rows = Load(f, Division("D1", "false",
                                     Item("X&#13;&#10;x2", "<定额>" + Quota("q1") + Quota("q2") + "</定额>") +
                                         Division("D2", "false", Item("Y")) + "<注释/>" + Quota("q3")) +
                                Item("Z"));
  const Rows expected = {{"部", "D1", "0"}, {"项", "X", "0"},  {"描述", "x2", "0"}, {"定额", "q", "0"},
                         {"定额", "q", "0"}, {"部", "D2", "0"}, {"项", "Y", "0"},   {"定额", "q", "0"},
                         {"项", "Z", "0"}};
  EXPECT_EQ(rows, expected);
  EXPECT_EQ(f.Column("清单表", "工程ID"), std::vector<std::string>(expected.size(), "7"));
}

TEST(ZtbBoq, FurtherLinesOfANameBecomeDescriptionRows) {
  struct Case {
    std::string name;
    Rows rows;  // Mark, 名称
  };
  // CR LF, LF alone and CR alone each end a line. Further lines that are empty or blank are
  // dropped, but the first line makes the 项 row even when it is empty, as in the fourth case.
  // Blanks around a kept line stay, so " B " is stored as it is.
  const Case cases[] = {
      {"A&#13;&#10;B&#13;&#10;&#13;&#10;  &#13;&#10;C", {{"项", "A"}, {"描述", "B"}, {"描述", "C"}}},
      {"A&#10; B ", {{"项", "A"}, {"描述", " B "}}},
      {"", {{"项", ""}}},
      {"&#10;X&#13;Y", {{"项", ""}, {"描述", "X"}, {"描述", "Y"}}},
      {"A&#13;&#10;", {{"项", "A"}}},
  };
  for (const Case& c : cases) {
    SectionFixture f;
    Load(f, Item(c.name));
    EXPECT_EQ(f.Rows("select Mark, 名称 from 清单表 order by rowid"), c.rows) << c.name;
    // A description row carries the item's fee standard.
    EXPECT_EQ(f.Rows("select distinct 取费标准ID from 清单表"), Rows{{"3"}}) << c.name;
  }
}

// The flag runs: a 分部 sets it for everything after it at its level, not only for its own children.
TEST(ZtbBoq, TaxExemptFlagIsARunningValue) {
  SectionFixture f;
  // The flag starts at 0, so "before" has 0. The first division sets 1 for "in" and its quota, D
  // sets 0, and S, nested in D, sets 1 again. "after" follows S and keeps that 1 instead of going
  // back to the 0 of D. TRUE in capitals counts as true.
  const Rows rows = Load(f, Item("before") + Division("税前项目", "true", Item("in") + Quota("q")) +
                                Division("D", "false", Division("S", "TRUE", "") + Item("after")));
  const Rows expected = {{"项", "before", "0"}, {"部", "税前项目", "1"}, {"项", "in", "1"}, {"定额", "q", "1"},
                         {"部", "D", "0"},      {"部", "S", "1"},        {"项", "after", "1"}};
  EXPECT_EQ(rows, expected);
}

TEST(ZtbBoq, AFlagThatIsNoBooleanIsNoted) {
  SectionFixture f;
  // An empty flag is not taken as false: the load reports an error that names the attribute.
  const std::string error = browse_tests::LoadErrorOf([&] { Load(f, Division("D", "", Item("x"))); });
  EXPECT_NE(error.find("是否税前项目"), std::string::npos) << error;
}

TEST(ZtbBoq, MultiLineColumnsAreExact) {
  SectionFixture f;
  const std::string features = "<项目特征><特征 特征名称='土壤' 特征描述='三类&#13;&#10;土'/><特征 特征名称='深度' 特征描述=''/></项目特征>";
  const std::string analysis = "<工料机分析表><明细 工料机编码='R1' 工料机名称='普工' 单位='工日' 数量='2' 单价='120' 金额='240'/></工料机分析表>";
  // The two children differ in element name and both give a line. The supplier ' 1' reads as 甲供 in
  // spite of its leading blank, and '0' as 乙供.
  const std::string consumption = "<定额消耗量明细 工料机编码='R1' 供应方=' 1' 消耗量='3'/><其他 工料机编码='R2' 供应方='0' 消耗量='4'/>";
  Load(f, Item("x", features + analysis +
                        "<定额>" + Quota("q1", "措施取费标记='1' 标准编码='X'", consumption) + Quota("q2") + "</定额>"));
  EXPECT_EQ(f.Rows("select 项目特征, 工料机分析表 from 清单表 where Mark='项'"),
            (Rows{{Memo({{"土壤", "三类\r\n土"}, {"深度", ""}}), Memo({{"R1", "普工", "工日", "2", "120", "240"}})}}));
  // 标准编码 comes first in the memo although the quota gives it second, so the order is the
  // importer's. For q2, which has neither part, 定额信息 is an empty text but 定额消耗量明细 is null.
  EXPECT_EQ(f.Rows("select 定额信息, 定额消耗量明细 from 清单表 where Mark='定额' order by rowid"),
            (Rows{{Memo({{"标准编码", "X"}, {"措施取费标记", "1"}}), Memo({{"R1", "甲供", "3"}, {"R2", "乙供", "4"}})},
                  {"", "<null>"}}));
  // An item without features or analysis stores empty texts, not none.
  SectionFixture g;
  Load(g, Item("y"));
  EXPECT_EQ(g.Rows("select 项目特征, 工料机分析表 from 清单表"), (Rows{{"", ""}}));
}

TEST(ZtbBoq, MainItemFlagIsStoredAsOneOrZero) {
  SectionFixture f;
  Load(f, Item("a", "", "主要清单='true'") + Item("b", "", "主要清单='false'"));
  EXPECT_EQ(f.Column("清单表", "主要清单"), (std::vector<std::string>{"1", "0"}));
}

TEST(ZtbBoq, MissingQuantityIsNoted) {
  SectionFixture f;
  // The other attributes are the ones Item gives, so the missing 工程量 is what the error must be
  // about.
  const std::string error = browse_tests::LoadErrorOf([&] { Load(f, "<清单项目 编码='I' 名称='n' 单位='m3' 取费标准ID='3'/>"); });
  EXPECT_NE(error.find("工程量"), std::string::npos) << error;
  EXPECT_EQ(PubProgress, nullptr);
}

// Every call closes the progress window it opened, also when a write fails half-way.
TEST(ZtbBoq, ProgressWindowIsClosedAlsoOnError) {
  SectionFixture f;
  Load(f, Division("D", "false", Item("x", "<定额>" + Quota("q") + "</定额>")));
  EXPECT_EQ(PubProgress, nullptr);

  SectionFixture g;
  // The new table lacks 取费标准ID, 项目特征 and other columns that an item row fills, while the columns
  // read back for a division are there.
  g.staging.exec("drop table 清单表; create table 清单表 (工程ID INTEGER, Mark TEXT, 名称 TEXT, 编号 TEXT, 备注 TEXT, 是否税前项目 BOOLEAN, Sort INTEGER)");
  EXPECT_ANY_THROW(Load(g, Division("D", "false", Item("x"))));
  EXPECT_EQ(PubProgress, nullptr);
}

}  // namespace
