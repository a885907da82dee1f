/*
 * Loads one nested tree of sections and units through ImportGbConstructionSummary and checks the
 * rows it adds to 工程项目_Gb. Unit and Section build the XML, and a seeded project row serves as the
 * root that the new rows hang from. It also checks the id given to resource and bid material rows
 * that belong to no unit.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

std::string Unit(const std::string& name) {
  return "<UnitWorks Number='N' Name='" + name + "' ValuationMethod='v' TaxModel='t'/>";
}

std::string Section(const std::string& name, const std::string& children, const std::string& extra = "") {
  return "<SectionalWorks Name='" + name + "' " + extra + ">" + children + "</SectionalWorks>";
}

// Sections and units of one section share a counter; a nested section is one level deeper and its
// parent is the outer section; SummaryOfCost and a unit directly under the work cost count for nothing.
TEST(GbTree, NumbersLevelsAndParents) {
  SectionFixture f;
  // Stands in for the project row that the import expects to find: its number 1 is the prefix of
  // 1.1, and its key 1 is the PARENT of the outer sections.
  f.staging.exec("insert into 工程项目_Gb (LEVEL, 序号, PARENT) values (1, '1', 0)");
  const std::string works =
      "<ConstructionSummary><ConstructionCost><ProjectInstallationWorkCost>" + Unit("stray") +
      Section("S1", "<SummaryOfCost Labor='3'/>" + Unit("U1") + Section("S1a", Unit("U2")), "Total='12'") +
      Section("S2", Unit("U3") + Unit("U4")) + "<XSectionalWorksY Name='S3'/>" +
      "<LabourMaterialsEquipmentsMachinesSummary Number='R' Name='n' Unit='t' Kind='2'/>"
      "<BidEvaluationMainMaterial Code='P' Name='n' Unit='t'/>" + "</ProjectInstallationWorkCost></ConstructionCost></ConstructionSummary>";
  browse::ImportGbConstructionSummary(f.staging, 1, f.Section(works));
  EXPECT_EQ(f.Rows("select KEY, 工程名称, 序号, LEVEL, PARENT, Mark, 总造价 from 工程项目_Gb where KEY>1 order by rowid"),
            (Rows{{"2", "S1", "1.1", "2", "1", "<null>", "12"},
                  {"3", "U1", "1.1.1", "3", "2", "定额", "<null>"},
                  {"4", "S1a", "1.1.2", "3", "2", "<null>", "<null>"},
                  {"5", "U2", "1.1.2.1", "3", "4", "定额", "<null>"},
                  {"6", "S2", "1.2", "2", "1", "<null>", "<null>"},
                  {"7", "U3", "1.2.1", "3", "6", "定额", "<null>"},
                  {"8", "U4", "1.2.2", "3", "6", "定额", "<null>"},
                  {"9", "S3", "1.3", "2", "1", "<null>", "<null>"}}));
  // Rows found directly under the work cost get id 0, since no unit owns them.
  EXPECT_EQ(f.Rows("select 工程ID from 工料机"), (Rows{{"0"}}));
  EXPECT_EQ(f.Rows("select 工程ID from 甲方指定评标材料"), (Rows{{"0"}}));
}

}  // namespace
