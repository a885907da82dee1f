#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "bidform/bid_window.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/unit_import.h"
#include "platform/ini.h"
#include "platform/shared_folders/paths.h"
#include "platform/text.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// 装饰工程 shares its unit-price fee table with 建筑装饰装修工程; 怪名 maps to a table name that
// cannot be an INI key.
constexpr const char* kMapping =
    "[取费标准对应岚拓单价取费]\r\n"
    "建筑装饰装修工程=建筑工程\r\n土石方及桩基础工程=土石方工程\r\n装饰工程=建筑工程\r\n怪名=单价=表\r\n"
    "[取费标准对应岚拓取费]\r\n"
    "建筑装饰装修工程=建筑装饰装修工程\r\n土石方及桩基础工程=土石方及桩基础工程\r\n装饰工程=装饰工程\r\n"
    "[取费标准名称对应岚拓定额]\r\n"
    "建筑装饰装修工程=建筑2013\r\n土石方及桩基础工程=市政2014\r\n装饰工程=装饰2013\r\n";

class FeeImport {
 public:
  FeeImport() {
    fixtures::WriteFile(std::filesystem::path(unit.root_folder()) / "集成工具" / "GxZb.QnSys",
                        platform::Utf8ToCp936(kMapping));
  }
  void Import(const std::string& rows) {
    bidform::ImportFeeStandards(unit.import(), unit.unit_dir(),
                                unit.Parse("<取费标准>" + rows + "</取费标准>"));
  }
  Entries Gc(const std::string& section) const { return platform::ReadIniEntries(gc(), section); }
  std::string gc() const { return unit.unit_dir() + "\\000.gc"; }
  std::string gf() const { return unit.unit_dir() + "\\GxZb.Gf"; }
  std::string GfText() const {
    return platform::Cp936ToUtf8(fixtures::ReadFile(platform::ResolvePath(gf())));
  }

  fixtures::UnitImport unit;
};

std::string Row(const char* id, const char* name, const char* is_default) {
  return std::string("<取费标准明细 取费标准ID=\"") + id + "\" 取费标准名称=\"" + name +
         "\" 定额库号=\"45010113\" 是否默认取费=\"" + is_default + "\"/>";
}

TEST(ImportFeeStandards, WritesTheFeeStandardFileAndTheFeeTableSectionsOfTheUnit) {
  FeeImport fees;
  platform::WriteIniValue(fees.gc(), "工程综合单价取费表", "旧表", "单价_旧表");  // an earlier import's key
  fees.Import(Row("1", "建筑装饰装修工程", "true") + Row("2", "土石方及桩基础工程", "false") +
              Row("3", "装饰工程", "false") + Row("0", "无对照", "false"));

  EXPECT_EQ(fees.GfText(),
            "[取费标准]\r\n"
            "1=建筑装饰装修工程|建筑装饰装修工程\r\n2=土石方及桩基础工程|土石方及桩基础工程\r\n"
            "3=装饰工程|装饰工程\r\n0=无对照|\r\n"
            "[取费定额]\r\n"
            "建筑工程=装饰2013\r\n土石方工程=市政2014\r\n");
  EXPECT_EQ(
      fees.Gc("工程综合单价取费表"),
      (Entries{{"旧表", "单价_旧表"}, {"建筑工程", "单价_建筑工程"}, {"土石方工程", "单价_土石方工程"}}));
  EXPECT_EQ(fees.Gc("默认取费表"), (Entries{{"工程综合单价取费表", "建筑工程"},
                                            {"专业工程取费表", "建筑装饰装修工程"},
                                            {"取费格式", "清单法投标格式"}}));
  EXPECT_EQ(fees.Gc("专业工程取费表"), (Entries{{"建筑装饰装修工程", "专业_建筑装饰装修工程"},
                                                {"土石方及桩基础工程", "专业_土石方及桩基础工程"},
                                                {"装饰工程", "专业_装饰工程"}}));
  EXPECT_EQ(fees.Gc("工程总价取费表"), (Entries{{"工程总价汇总表", "总价_工程总价汇总表"}}));
  EXPECT_EQ(fees.unit.import().DefaultSpecialtyFeeTable, "建筑装饰装修工程");
  EXPECT_EQ(fees.unit.import().DefaultFeeStandardId, 1);
  EXPECT_TRUE(fees.unit.import().ImportReport.empty()) << fees.unit.import().ImportReport.Report();
}

TEST(ImportFeeStandards, TheLastDefaultRowIsTheUnitsDefault) {
  struct Case {
    const char* what;
    std::string rows;
    Entries expected;  // [默认取费表]
    const char* default_table;
    int default_id;
  } cases[] = {
      {"two defaults: the second wins",
       Row("1", "建筑装饰装修工程", "true") + Row("2", "土石方及桩基础工程", "true"),
       {{"工程综合单价取费表", "土石方工程"},
        {"专业工程取费表", "土石方及桩基础工程"},
        {"取费格式", "清单法投标格式"}},
       "土石方及桩基础工程",
       2},
      {"no default: no section", Row("1", "建筑装饰装修工程", "false"), {}, "", 0},
      {"a default without mapping: empty names",
       Row("7", "无对照", "true"),
       {{"工程综合单价取费表", ""}, {"专业工程取费表", ""}, {"取费格式", "清单法投标格式"}},
       "",
       7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FeeImport fees;
    fees.unit.import().DefaultSpecialtyFeeTable = "上一单位";  // what an earlier unit left
    fees.unit.import().DefaultFeeStandardId = 9;
    fees.Import(c.rows);
    EXPECT_EQ(fees.Gc("默认取费表"), c.expected);
    EXPECT_EQ(fees.unit.import().DefaultSpecialtyFeeTable, c.default_table);
    EXPECT_EQ(fees.unit.import().DefaultFeeStandardId, c.default_id);
  }
}

TEST(ImportFeeStandards, NoElementWritesNothingAndAnEmptyOneOnlyTheWholeUnitTable) {
  FeeImport fees;
  bidform::ImportFeeStandards(fees.unit.import(), fees.unit.unit_dir(), platform::xml::Node());
  EXPECT_FALSE(platform::PathExists(fees.gc()));

  fees.Import("");
  EXPECT_EQ(platform::ReadIniSections(fees.gc()), std::vector<std::string>{"工程总价取费表"});
  EXPECT_FALSE(platform::PathExists(fees.gf()));
}

TEST(ImportFeeStandards, NamesThatWouldBreakTheFilesAreCleanedOrLeftOutAndReported) {
  FeeImport fees;
  fees.Import(Row("1", "甲|乙&#10;丙", "false") +   // "|" splits the value, a line break ends it
              Row("2=9", "装饰工程", "false") +     // an ID that would forge another key
              Row("3", "怪名", "false") +           // a mapped table name that would too
              Row("4", "建筑装饰装修工程", "是") +  // not a Boolean
              "<取费标准明细 取费标准名称=\"土石方及桩基础工程\" 是否默认取费=\"false\"/>");  // no ID
  EXPECT_EQ(platform::ReadIniEntries(fees.gf(), "取费标准"),
            (Entries{{"1", "甲｜乙 丙|"}, {"3", "怪名|"}, {"4", "建筑装饰装修工程|建筑装饰装修工程"}}));
  EXPECT_EQ(fees.Gc("工程综合单价取费表"),
            (Entries{{"建筑工程", "单价_建筑工程"}, {"土石方工程", "单价_土石方工程"}}));
  EXPECT_TRUE(fees.Gc("默认取费表").empty());
  const std::string report = fees.unit.import().ImportReport.Report();
  for (const char* expected : {"取费标准名称“甲|乙\n丙”含有“|”或换行，已改为“甲｜乙 丙”",
                               "“2=9”不能作为[取费标准]的键名", "“单价=表”不能作为[工程综合单价取费表]的键名",
                               "是否默认取费“是”不是布尔值", "取费标准明细 的属性 取费标准ID（1 行）"}) {
    EXPECT_NE(report.find(expected), std::string::npos) << expected << "\n" << report;
  }
}

}  // namespace
