/*
 * Checks how FeeStandardLookup goes from a fee standard ID in the unit's GxZb.Gf, through the
 * sections of the GxZb.QnSys mapping file, to fee tables and section names.
 */
#include "bidform/import_support.h"

#include <gtest/gtest.h>

#include "fixtures/scratch_folder.h"
#include "platform/text.h"

namespace {

TEST(ImportSupport, FeeStandardLookupsReadTheUnitAndTheMappingFileOnce) {
  fixtures::ScratchFolder dir;
  // Both files are written in code page 936 before the lookup is built, so the Chinese keys match
  // only if they are decoded on reading.
  fixtures::WriteFile(
      dir.path() / "41" / "GxZb.Gf",
      platform::Utf8ToCp936("[取费标准]\r\n1=建筑工程|专业_建筑\r\n2=\r\n3=无对照|\r\n4=无竖线\r\n"));
  fixtures::WriteFile(dir.path() / "GxZb.QnSys",
                      platform::Utf8ToCp936("[取费标准对应岚拓单价取费]\r\n建筑工程=建筑单价\r\n"
                                            "[岚拓取费对应岚拓段名]\r\n建筑单价=建筑工程段\r\n"));
  IniSnapshot mapping(dir / "GxZb.QnSys");
  bidform::FeeStandardLookup lookup(dir / "41", mapping);
  // ID 1 is split at "|" into 建筑工程 and 专业_建筑; the mapping then turns 建筑工程 into 建筑单价. ID 3 has a
  // name the mapping lacks, so its table is empty.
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
  // ID 0 stands in neither file, yet yields 工程总价 for both fields.
  EXPECT_EQ(lookup.SectionOfFeeStandard("0").fee_table, "工程总价");
  EXPECT_EQ(lookup.SectionOfFeeStandard("0").section_name, "工程总价");
  EXPECT_EQ(lookup.SectionNameOfFeeTable("建筑单价"), "建筑工程段");
  EXPECT_EQ(lookup.SectionNameOfFeeTable(""), "");
  EXPECT_EQ(mapping.Read("取费标准对应岚拓单价取费", "无", "默认"), "默认");
}

}  // namespace
