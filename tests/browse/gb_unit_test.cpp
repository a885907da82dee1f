/*
 * Imports single UnitWorks elements with ImportGbUnitWorks and checks the unit's row in 工程项目_Gb
 * together with the rows its sections leave in other tables. The caller supplies the unit's number
 * and parent key, and the import assigns the id that ties the section rows to the unit. The tests
 * run from a bare unit through features, fees and two units in a row to a unit that fails and must
 * leave no rows.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::Memo;
using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// The tag is left open on purpose: callers append "/>" for an empty unit, or ">" with sections and
// the closing tag.
const std::string kMinimalUnit = "<UnitWorks Number='DW1' Name='土建' ValuationMethod='清单计价' TaxModel='一般计税'";

TEST(GbUnitWorks, MinimalUnitRow) {
  SectionFixture f;
  // The seeded Sort 4 shows that the new unit continues from the existing value: it gets 5,
  // although it is only the second row and has id 2.
  f.staging.exec("insert into 工程项目_Gb (Sort, LEVEL) values (4, 1)");
  browse::ImportGbUnitWorks(f.staging, f.Section(kMinimalUnit + "/>"), "1.1.2", 1);
  EXPECT_EQ(f.Rows("select Sort, 工程编号, 工程名称, 计价类别, 计税模式, LEVEL, PARENT, 序号, Mark, 工程ID, 工程特征, 总造价 "
                   "from 工程项目_Gb where rowid=2"),
            (Rows{{"5", "DW1", "土建", "清单计价", "一般计税", "3", "1", "1.1.2", "定额", "2", "", "<null>"}}));
  for (const char* table : {"费用汇总", "工料机", "清单表", "措施表", "其他项目", "规费表", "甲方指定评标材料"})
    EXPECT_TRUE(f.Rows(std::string("select * from ") + table).empty()) << table;
}

// A feature without Value moves its Code (or Remark) up to the second field.
TEST(GbUnitWorks, FeaturesAndStatutoryFees) {
  SectionFixture f;
  const std::string features =
      "<AttrInfo><F Name='结构' Value='框架' Code='JG'/><F Name='层数' Code='CS' Remark='r'/><F Name='面积' Remark='m2'/></AttrInfo>";
  const std::string fees =
      "<StatutoryFees Name='规费' Total='10'><StatutoryFeesItem Name='社保'><StatutoryFeesItem Name='养老'/></StatutoryFeesItem>"
      "<Other><StatutoryFeesItem Name='公积金'/></Other></StatutoryFees><Tax Name='税金'><TaxItem Name='增值税' Rate='9'/></Tax>";
  browse::ImportGbUnitWorks(f.staging, f.Section(kMinimalUnit + ">" + features + fees + "</UnitWorks>"), "1.1", 1);
  EXPECT_EQ(f.Column("工程项目_Gb", "工程特征"),
            std::vector<std::string>{Memo({{"结构", "框架", "JG"}, {"层数", "CS", "r"}, {"面积", "m2"}})});
  // Nested fee items come out as a flat list in document order. Other gives no row itself, but the
  // item inside it does. The StatutoryFees heading is stored while the Tax heading is not, and the
  // tax item is marked 规费 as well.
  EXPECT_EQ(f.Rows("select 名称, 金额, 费率, 取费信息, Mark, 工程ID from 规费表 order by rowid"),
            (Rows{{"规费", "10", "<null>", "", "规费", "1"},
                  {"社保", "<null>", "<null>", "", "规费", "1"},
                  {"养老", "<null>", "<null>", "", "规费", "1"},
                  {"公积金", "<null>", "<null>", "", "规费", "1"},
                  {"增值税", "<null>", "9", "", "规费", "1"}}));
}

// Two units: every section row carries its own unit's id, and the first keeps its id.
TEST(GbUnitWorks, EachUnitsRowsCarryItsId) {
  SectionFixture f;
  const std::string sections =
      "<UnitWorksSummary><L Name='a' Code='A' Kind='1'/></UnitWorksSummary>"
      "<LabourMaterialsEquipmentsMachinesSummary Number='R' Name='n' Unit='t' Kind='2'/>"
      "<BidEvaluationMainMaterial Code='P' Name='n' Unit='t'/>";
  // Both loads use the same content, even the same Number, so only the assigned id tells their
  // rows apart.
  browse::ImportGbUnitWorks(f.staging, f.Section(kMinimalUnit + ">" + sections + "</UnitWorks>"), "1.1", 1);
  browse::ImportGbUnitWorks(f.staging, f.Section(kMinimalUnit + ">" + sections + "</UnitWorks>"), "1.2", 1);
  EXPECT_EQ(f.Rows("select 工程ID, Sort from 工程项目_Gb order by rowid"), (Rows{{"1", "1"}, {"2", "2"}}));
  for (const char* table : {"费用汇总", "工料机", "甲方指定评标材料"})
    EXPECT_EQ(f.Rows(std::string("select 工程ID from ") + table + " order by rowid"), (Rows{{"1"}, {"2"}})) << table;
}

// A unit the file leaves incomplete leaves nothing behind and ends the load.
TEST(GbUnitWorks, MissingRequiredAttributeRollsTheUnitBack) {
  SectionFixture f;
  // The L element lacks the Code that the previous test gives it. The error comes from inside a
  // section, yet the unit's own row must vanish too, so both have to be written in one
  // transaction.
  EXPECT_THROW(browse::ImportGbUnitWorks(f.staging,
                                         f.Section(kMinimalUnit + "><UnitWorksSummary><L Name='a' Kind='1'/></UnitWorksSummary></UnitWorks>"),
                                         "1.1", 1),
               browse::LoadError);
  EXPECT_TRUE(f.Rows("select * from 工程项目_Gb").empty());
  EXPECT_TRUE(f.Rows("select * from 费用汇总").empty());
  // A transaction left open would keep the connection from beginning another one.
  EXPECT_FALSE(f.staging.in_transaction());
}

}  // namespace
