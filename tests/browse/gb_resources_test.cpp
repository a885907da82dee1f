/*
 * Feeds small XML sections to ImportGbResourceSummary and reads back the rows it writes to 工料机.
 * Resource builds the element under test, the import stores it under the given id, and selected
 * columns are compared as text, where <null> marks a database null and so differs from an empty
 * string. One test instead expects the import to stop with an error.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::Memo;
using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// Number, Name and Unit are filled in here, so attributes must not repeat them: XML allows an
// attribute once per element. Kind is left to the caller because one test needs it absent.
std::string Resource(const std::string& attributes, const std::string& children = "") {
  return "<LabourMaterialsEquipmentsMachinesSummary Number='R' Name='n' Unit='t' " + attributes + ">" + children +
         "</LabourMaterialsEquipmentsMachinesSummary>";
}

TEST(GbResources, KindAndSupplierWords) {
  struct Case {
    std::string attributes;
    Rows row;  // 工料类型, Mark, 供应方
  };
  // Provider ' 3' is read past its space and '2.5' counts as 2. Codes without a word differ: Kind
  // '9' leaves Mark empty, while Provider '5' is kept as it stands.
  const Case cases[] = {
      {"Kind='10' Provider='2'", {{"10", "其他", "甲供"}}},   {"Kind='27' Provider=' 3'", {{"27", "人工", "甲招乙供"}}},
      {"Kind='9' Provider='2.5'", {{"9", "", "甲供"}}},       {"Kind='' Provider='5'", {{"", "", "5"}}},
      {"Kind='8' Provider='乙供'", {{"8", "机械台班", "乙供"}}}, {"Kind='3' Provider='1'", {{"3", "材料", "乙供"}}},
      {"Kind='7'", {{"7", "配比", ""}}},
  };
  for (const Case& c : cases) {
    // The select has no filter, so a shared fixture would also return the rows of earlier cases.
    SectionFixture f;
    browse::ImportGbResourceSummary(f.staging, 3, f.Section("<UnitWorks>" + Resource(c.attributes) + "</UnitWorks>"));
    EXPECT_EQ(f.Rows("select 工料类型, Mark, 供应方 from 工料机"), c.row) << c.attributes;
  }
}

// Each present value follows a separator only when the line so far is not empty.
TEST(GbResources, CompositionLines) {
  struct Case {
    std::string children;
    std::string memo;
  };
  const std::string element = "LabourMaterialsEquipmentsMachinesElement";
  // An empty Number adds nothing, so 2 starts its line without a separator, but an empty Quantity
  // after A still adds one. Other gives the line B beside a resource element, yet alone it leaves
  // the column null.
  const Case cases[] = {
      {"<" + element + " Quantity='0.5'/>", Memo({{"0.5"}})},
      {"<" + element + " Number='' Quantity='2'/>", Memo({{"2"}})},
      {"<" + element + " Number='A' Quantity=''/>", Memo({{"A", ""}})},
      {"<" + element + " Number='A' Quantity='1' NOCost='0' Remark='r'/><Other Number='B'/>",
       Memo({{"A", "1", "0", "r"}, {"B"}})},
      {"", "<null>"},
      {"<Other Number='B'/>", "<null>"},
  };
  for (const Case& c : cases) {
    SectionFixture f;
    browse::ImportGbResourceSummary(f.staging, 3,
                                    f.Section("<UnitWorks>" + Resource("Kind='3'", c.children) + "</UnitWorks>"));
    EXPECT_EQ(f.Column("工料机", "材料明细"), std::vector<std::string>{c.memo}) << c.children;
  }
}

TEST(GbResources, OnlyResourceChildrenGiveRowsWithTheGivenId) {
  SectionFixture f;
  browse::ImportGbResourceSummary(
      f.staging, 0,
      f.Section("<ProjectInstallationWorkCost>" + Resource("Kind='2' ExtKind='1' Remark='备注' ProducingArea='广西'",
                                                        "<LabourMaterialsEquipmentsMachinesElement Number='A'/>") +
                "<BidEvaluationMainMaterial/>" + Resource("Kind='2'") + "</ProjectInstallationWorkCost>"));
  EXPECT_EQ(f.Rows("select 工程ID, 扩展属性, 产地, 材料明细 from 工料机 order by rowid"),
            (Rows{{"0", "普通工料", "备注", Memo({{"A"}})}, {"0", "<null>", "<null>", "<null>"}}));
}

TEST(GbResources, MissingKindIsNoted) {
  SectionFixture f;
  // An absent Kind stops the load, whereas the empty Kind='' in the first test is accepted.
  const auto unit = f.Section("<UnitWorks>" + Resource("") + "</UnitWorks>");
  const std::string error = browse_tests::LoadErrorOf([&] { browse::ImportGbResourceSummary(f.staging, 3, unit); });
  EXPECT_NE(error.find("Kind"), std::string::npos) << error;
}

}  // namespace
