/*
 * Generates the national-standard sample in memory, parses it with pugixml and asks XPath
 * questions of the result, without writing a file. The tests differ in the options they pass:
 * defaults for the range of cases, larger sizes for the counts, and attribute rules for dropped or
 * replaced values. Parse, Count and DecodedId keep no state, so each test stands alone.
 */
#include "hostgen/samples/sample_national.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "common/base64.h"
#include "platform/text.h"

namespace {

// Uses EXPECT because ASSERT returns without a value and so cannot be used in a function that
// returns one. After a parse error the caller goes on with whatever was loaded.
pugi::xml_document Parse(const std::string& text) {
  pugi::xml_document doc;
  auto result = doc.load_string(text.c_str());
  EXPECT_TRUE(result) << result.description();
  return doc;
}

size_t Count(const pugi::xml_document& doc, const char* xpath) { return doc.select_nodes(xpath).size(); }

// The IDs are stored as base64 over CP936 bytes, so both layers are undone before comparing with
// the UTF-8 constants. A failed decoding gives a readable marker that shows up in the test
// message.
std::string DecodedId(const pugi::xml_document& doc, const char* attribute) {
  const auto decoded = Base64Decode(doc.child("ConstructionProject").child("SystemInfo").attribute(attribute).value());
  return decoded ? platform::Cp936ToUtf8(*decoded) : "(not base64)";
}

// The cases the national loader must meet are all in the default file.
TEST(NationalSample, CarriesTheCasesOfTheNationalLoader) {
  const auto doc = Parse(hostgen::NationalSampleText({}));
  EXPECT_EQ(DecodedId(doc, "ID1"), hostgen::kNationalSoftwareId);
  EXPECT_EQ(DecodedId(doc, "ID2"), hostgen::kNationalMachineId);
  const std::string tree = "/ConstructionProject/ConstructionSummary/ConstructionCost/ProjectInstallationWorkCost";
  struct Case {
    std::string xpath;
    size_t at_least;
  };
  const Case cases[] = {
      {"/ConstructionProject/ConstructionInfo/Option", 1},
      {"/ConstructionProject/ConstructionInfo/ProjectInfo[@Total]", 1},
      {"/ConstructionProject/ConstructionInfo/TendererInfo[@Tenderername]", 1},
      {"/ConstructionProject/ConstructionInfo/BidderInfo", 1},
      {tree + "/SectionalWorks/SectionalWorks/UnitWorks", 1},  // a nested section
      {tree + "/LabourMaterialsEquipmentsMachinesSummary", 1},  // project-level resources
      {tree + "/BidEvaluationMainMaterial", 1},
      {"//UnitWorks/AttrInfo/*[not(@Value)]", 1},
      {"//UnitWorksSummaryGroup/UnitWorksSummaryGroup", 1},
      {"//UnitWorks/LabourMaterialsEquipmentsMachinesSummary/LabourMaterialsEquipmentsMachinesElement", 1},
      {"//DivisionalAndElementalWorks/DivisionalWorks/DivisionalWorks/WorkElement", 1},
      {"//DivisionalAndElementalWorks/DivisionalWorks/Norm", 1},  // a quota outside an item
      {"//WorkElement[not(@Major)]", 1},
      {"//WorkElement/PriceAnalysis/NormItem/PriceItem", 1},
      {"//Norm/CombinedNorm", 1},
      {"//Norm/UnitPriceCalculationOfItem", 1},
      {"//Preliminaries/DivisionalWorks[@Name='施工组织措施项目']/WorkElement[@CalcType='3']", 1},
      {"//Preliminaries//WorkElement[@CalcType='03']", 1},
      {"//Sundry/ProvisionalSums/ProvisionalSumsGroup/ProvisionalSumsItem", 2},
      {"//Sundry/ProvisionalMaterial/*", 1},
      {"//Sundry/SpecialtyProvisionalPrice/SpecialtyProvisionalPriceGroup/SpecialtyProvisionalPriceItem", 1},
      {"//Sundry/DayWorkRate[not(@Code)]/DayWorkRateGroup/DayWorkRateItem", 3},
      {"//Sundry[not(DayWorkRate)]", 1},
      {"//MainContractorAttendanceGroup[@Code]/MainContractorAttendanceItem[@Quantity and @Rate]", 1},
      {"//StatutoryFees/StatutoryFeesItem/StatutoryFeesItem", 1},
      {"//Tax/TaxItem", 1},
      {"//UnitWorks/BidEvaluationMainMaterial", 2},
  };
  // The counts are lower limits, so the sample may gain rows without touching this table; a case
  // that disappears fails and prints its XPath.
  for (const Case& c : cases) EXPECT_GE(Count(doc, c.xpath.c_str()), c.at_least) << c.xpath;
}

TEST(NationalSample, GrowsWithUnitsAndItems) {
  hostgen::NationalSampleOptions options;
  options.units = 5;
  options.items_per_unit = 40;
  const auto doc = Parse(hostgen::NationalSampleText(options));
  EXPECT_EQ(Count(doc, "//UnitWorks"), 5u);
  // The path is absolute, so sections nested inside another section are left out and only the
  // three top-level ones count.
  EXPECT_EQ(Count(doc, "/ConstructionProject/ConstructionSummary/ConstructionCost/ProjectInstallationWorkCost/SectionalWorks"), 3u);
  // 5 units of 40 items make 200. The inner // reaches items at any depth of division, while work
  // elements outside DivisionalAndElementalWorks, such as those under Preliminaries, are not
  // counted.
  EXPECT_EQ(Count(doc, "//DivisionalAndElementalWorks//WorkElement"), 200u);
}

TEST(NationalSample, AttributeRulesDropOrChangeAnAttribute) {
  hostgen::NationalSampleOptions options;
  options.units = 1;
  // A rule names an element, an attribute and a value; nullopt removes the attribute, a string
  // replaces its value.
  options.attribute_rules = {{"UnitWorks", "TaxModel", std::nullopt}, {"Norm", "Volume", "第一册"}};
  const auto doc = Parse(hostgen::NationalSampleText(options));
  EXPECT_EQ(Count(doc, "//UnitWorks[@TaxModel]"), 0u);
  // In XPath this matches only a Norm that has a Volume with another text; one without the
  // attribute does not match.
  EXPECT_EQ(Count(doc, "//Norm[@Volume!='第一册']"), 0u);
}

}  // namespace
