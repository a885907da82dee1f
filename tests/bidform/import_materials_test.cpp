/*
 * Checks how four material lists of a unit are written to the unit's database: evaluation,
 * employer, provisional and contractor materials. Each test parses a small XML list, hands it to
 * the import function of that list and reads the table back as text rows. The lists are not
 * independent: the provisional import looks for its names in the employer table and changes the
 * supplier mark on both sides, so employer materials have to be imported first to be matched.
 * Missing attributes gather in the import's report, and tables that cannot be opened are told
 * through the scripted UI.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/sample_file.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/unit_import.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;

// How a database NULL appears in the rows read back, which keeps it apart from an empty text.
constexpr const char* kNull = "<null>";

// A text of n Chinese characters: 2n bytes in code page 936.
std::string ChineseName(int n) {
  std::string name;
  for (int i = 0; i < n; ++i) name += "材";
  return name;
}

class MaterialLists : public ::testing::Test {
 protected:
  bidform::ImportContext& import() { return unit_.import(); }
  platform::xml::Node Parse(const std::string& xml) { return unit_.Parse(xml); }
  Rows TableRows(const std::string& table, const std::vector<std::string>& columns) const {
    return unit_.Rows(table, columns);
  }

  // Names go into the XML as they are, so they must not hold quotes or an ampersand. 序号 counts
  // from 1 within a call, and 编码 is left out.
  void ImportEmployer(const std::vector<std::string>& names) {
    std::string xml = "<发包人提供材料和工程设备一览表>";
    int number = 0;
    for (const auto& name : names)
      xml += "<发包人提供材料和工程设备明细 序号=\"" + std::to_string(++number) + "\" 名称=\"" + name +
             "\" 单位=\"t\" 数量=\"1\" 单价=\"1\" 交货方式=\"\" 送达地点=\"\" 备注=\"\"/>";
    bidform::ImportEmployerMaterials(import(), unit_.unit_dir(),
                                     Parse(xml + "</发包人提供材料和工程设备一览表>"));
  }
  // The unit price is 5 throughout, so a row's price columns show where it went. With no names the
  // list element is still there, but empty.
  void ImportProvisional(const std::vector<std::string>& names) {
    std::string xml = "<甲方指定暂估价材料>";
    for (const auto& name : names)
      xml += "<甲方指定暂估价材料明细 编码=\"ZG\" 名称=\"" + name + "\" 单位=\"t\" 单价=\"5\" 备注=\"\"/>";
    bidform::ImportProvisionalMaterials(import(), unit_.unit_dir(), Parse(xml + "</甲方指定暂估价材料>"));
  }

  // Declared before the unit, so the scripted UI is in place while the unit is built and until it
  // is torn down.
  fixtures::ScriptedUi ui_;
  fixtures::UnitImport unit_;
};

TEST_F(MaterialLists, EvaluationMaterialsTakeAllSevenKindCodesAndTheControlPrice) {
  // The first digit decides the mark: "12" is read as 1 and gives 人工, "47" as 4 and gives 物料. A 0
  // or an empty code gives an empty mark, and the row is still written.
  struct Case {
    const char* code;
    const char* mark;
  } cases[] = {{"1", "人工"}, {"2", "材料"},  {"3", "机械"},  {"4", "物料"}, {"5", "主材"}, {"6", "设备"},
               {"7", "费用"}, {"12", "人工"}, {"47", "物料"}, {"0", ""},     {"", ""}};
  std::string xml = "<甲方指定评标材料>";
  for (const auto& c : cases)
    xml += std::string("<甲方指定评标材料明细 编码=\"PB") + c.code +
           "\" 名称=\"水泥\" 单位=\"kg\" 控制单价=\"0.48\" 工料类型=\"" + c.code + "\"/>";
  bidform::ImportEvaluationMaterials(import(), unit_.unit_dir(), Parse(xml + "</甲方指定评标材料>"));
  // One control price fills all three price columns, and Sort counts from 1 in file order.
  Rows rows = TableRows("招标_甲评材料", {"Sort", "编号", "Mark", "基价", "信息价", "预算单价"});
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].code);
    EXPECT_EQ(rows[i], (std::vector<std::string>{std::to_string(i + 1), std::string("PB") + cases[i].code,
                                                 cases[i].mark, "0.48", "0.48", "0.48"}));
  }
}

TEST_F(MaterialLists, EmployerRowsFallBackToTheirNumberAndPreferTheFullModelName) {
  bidform::ImportEmployerMaterials(import(), unit_.unit_dir(), Parse(R"(<发包人提供材料和工程设备一览表>
      <发包人提供材料和工程设备明细 序号="1" 编码="010101001" 名称="钢筋" 名称规格型号="钢筋 HPB300" 单位="t"
          数量="12.35" 单价="4280" 交货方式="送货上门" 送达地点="施工现场" 备注="甲方"/>
      <发包人提供材料和工程设备明细 序号="2" 名称="配电箱" 单位="台" 数量="2" 单价="2100" 交货方式="" 送达地点="" 备注=""/>
      <发包人提供材料和工程设备明细 序号="3" 名称规格型号="只有规格" 单位="台" 数量="1" 单价="1" 交货方式="" 送达地点="" 备注=""/>
    </发包人提供材料和工程设备一览表>)"));
  // The first row has both names, and the fuller 名称规格型号 wins. The second has no 编码, so its 序号 2
  // becomes the 编号. 单价 goes to 预算单价 and 控制价, while 基价 is left NULL.
  EXPECT_EQ(TableRows("招标_发包人材料", {"Sort", "序号", "编号", "名称", "单位", "数量", "预算单价",
                                          "控制价", "交货方式", "送达地点", "供应方", "备注", "基价"}),
            (Rows{{"1", "1", "010101001", "钢筋 HPB300", "t", "12.35", "4280", "4280", "送货上门", "施工现场",
                   "甲供", "甲方", kNull},
                  {"2", "2", "2", "配电箱", "台", "2", "2100", "2100", "", "", "甲供", "", kNull},
                  {"3", "3", "3", "只有规格", "台", "1", "1", "1", "", "", "甲供", "", kNull}}));
  // 名称规格型号 stands in for 名称, so the third row lacks nothing.
  EXPECT_TRUE(import().ImportReport.empty()) << import().ImportReport.Report();
}

TEST_F(MaterialLists, ProvisionalMaterialsAreMatchedByWholeNameWithinTheColumnWidth) {
  const std::string fits = ChineseName(30);      // 60 bytes: as wide as 名称 TEXT(60)
  const std::string too_wide = ChineseName(31);  // 62 bytes
  // The two lists are paired by place: equal names, a trailing space, a difference in case, a name
  // just as wide as the column, one that is too wide, and one that stands on one side only.
  ImportEmployer({"钢筋", "水泥 P.O42.5", "Abc", fits, too_wide, "只有甲供"});
  ImportProvisional({"钢筋", "水泥 P.O42.5 ", "abc", fits, too_wide, "只有暂估"});
  // A match makes both rows 甲供暂估. Names must agree to the letter, spaces and case included, and
  // the name of 62 bytes matches nothing, not even its equal in the other list.
  EXPECT_EQ(TableRows("招标_暂估材料", {"Sort", "名称", "供应方", "基价", "信息价", "预算单价"}),
            (Rows{{"1", "钢筋", "甲供暂估", "5", "5", "5"},
                  {"2", "水泥 P.O42.5 ", "乙供暂估", "5", "5", "5"},
                  {"3", "abc", "乙供暂估", "5", "5", "5"},
                  {"4", fits, "甲供暂估", "5", "5", "5"},
                  {"5", too_wide, "乙供暂估", "5", "5", "5"},
                  {"6", "只有暂估", "乙供暂估", "5", "5", "5"}}));
  EXPECT_EQ(TableRows("招标_发包人材料", {"名称", "供应方"}), (Rows{{"钢筋", "甲供暂估"},
                                                                    {"水泥 P.O42.5", "甲供"},
                                                                    {"Abc", "甲供"},
                                                                    {fits, "甲供暂估"},
                                                                    {too_wide, "甲供"},
                                                                    {"只有甲供", "甲供"}}));
}

TEST_F(MaterialLists, ProvisionalMatchingSeesRowsOfEarlierImportsAndAnEmptyListTouchesNothing) {
  // The provisional row comes before its employer row here, so at this point there is nothing to
  // match it with.
  ImportProvisional({"旧暂估"});
  ImportEmployer({"旧暂估", "新甲供"});
  // An empty list does not start the matching: 旧暂估 stands in both tables by now, and its employer
  // row still says 甲供.
  ImportProvisional({});
  EXPECT_EQ(TableRows("招标_发包人材料", {"名称", "供应方"}), (Rows{{"旧暂估", "甲供"}, {"新甲供", "甲供"}}));
  // A list with rows matches employer materials against the whole provisional table, so 旧暂估 is
  // caught up on as well. Only the employer side of it changes; its provisional row, written
  // earlier, keeps 乙供暂估.
  ImportProvisional({"新甲供"});
  EXPECT_EQ(TableRows("招标_发包人材料", {"名称", "供应方"}),
            (Rows{{"旧暂估", "甲供暂估"}, {"新甲供", "甲供暂估"}}));
  // Sort starts again at 1 with each import, so it is not unique across imports.
  EXPECT_EQ(TableRows("招标_暂估材料", {"Sort", "名称", "供应方"}),
            (Rows{{"1", "旧暂估", "乙供暂估"}, {"1", "新甲供", "甲供暂估"}}));
  // An import must not leave its transaction open, or the next one on this connection would start
  // inside it.
  EXPECT_FALSE(import().SqConDw.in_transaction());
}

TEST_F(MaterialLists, ContractorRowsOnlyForTheInformationPriceMethod) {
  const std::string rows = R"(
      <承包人提供主要材料和工程设备_造价信息差额调整法明细 序号="1" 编码="040101001" 名称="水泥" 名称规格型号="水泥 P.O42.5"
          单位="kg" 数量="46215" 风险系数="5" 基准单价="0.48" 投标单价="0.5" 合计价差="12.5" 备注="注"/>
      <承包人提供主要材料和工程设备_造价信息差额调整法明细 序号="2" 名称="碎石" 单位="m3" 数量="102.7" 风险系数="5"
          基准单价="95" 合计价差="0" 备注=""/>)";
  // The method is compared exactly: a leading space is enough to leave the list out. Of these
  // three calls only the last writes rows, so the two rows found below also show that the others
  // wrote none.
  for (const char* method : {" 造价信息差额调整法", "价格指数差额调整法", "造价信息差额调整法"}) {
    bidform::ImportContractorMaterials(import(), unit_.unit_dir(),
                                       Parse(std::string("<承包人提供主要材料和工程设备 差额调整方法=\"") +
                                             method + "\">" + rows + "</承包人提供主要材料和工程设备>"));
  }
  // Without the attribute the list is skipped too, but this is reported as something the file
  // lacks, where a different method passes in silence.
  bidform::ImportContractorMaterials(
      import(), unit_.unit_dir(),
      Parse("<承包人提供主要材料和工程设备>" + rows + "</承包人提供主要材料和工程设备>"));
  // The base price 0.48 fills both 控制价 and 预算单价; the bid price 0.5 of the first row shows up in
  // none of the columns read.
  EXPECT_EQ(TableRows("招标_承包人材料", {"Sort", "序号", "编号", "名称", "单位", "数量", "控制价",
                                          "预算单价", "差价", "风险系数", "备注"}),
            (Rows{{"1", "1", "040101001", "水泥 P.O42.5", "kg", "46215", "0.48", "0.48", "12.5", "5", "注"},
                  {"2", "2", "2", "碎石", "m3", "102.7", "95", "95", "0", "5", ""}}));
  EXPECT_NE(import().ImportReport.Report().find("承包人提供主要材料和工程设备 的属性 差额调整方法（1 行）"),
            std::string::npos);
  EXPECT_FALSE(import().SqConDw.in_transaction());
}

TEST_F(MaterialLists, ATableThatCannotBeOpenedSkipsItsListWithTheMessage) {
  import().SqConDw.exec(R"(DROP TABLE "招标_发包人材料")");
  // The list itself has a table to go to, but its import also needs the employer table for the
  // matching, so without that one it writes nothing at all.
  ImportProvisional({"钢筋"});
  import().SqConDw.exec(R"(DROP TABLE "招标_甲评材料")");
  bidform::ImportEvaluationMaterials(import(), unit_.unit_dir(),
                                     Parse(R"(<甲方指定评标材料><甲方指定评标材料明细 编码="PB1"
      名称="水泥" 单位="kg" 控制单价="1" 工料类型="2"/></甲方指定评标材料>)"));
  EXPECT_EQ(ui_.Messages(), (std::vector<std::string>{"打开库出错", "打开库出错"}));
  EXPECT_TRUE(TableRows("招标_暂估材料", {"名称"}).empty());
  EXPECT_FALSE(import().SqConDw.in_transaction());
}

TEST_F(MaterialLists, TheSampleListsInTheOrderOfTheUnitImport) {
  // The sample writer takes one section per file; gather the four lists from four files.
  auto list = [&](hostgen::UnitSection section) {
    // Takes the section from the file's 单项工程 and 单位工程, the place where a full import finds it.
    auto root = Parse(hostgen::SampleText(fixtures::OneSection(section, hostgen::SampleKind::kControlPrice)));
    return root.Child("单项工程").Child("单位工程").Child(hostgen::SectionElementName(section));
  };
  bidform::ImportEvaluationMaterials(import(), unit_.unit_dir(),
                                     list(hostgen::UnitSection::kEvaluationMaterials));
  bidform::ImportEmployerMaterials(import(), unit_.unit_dir(),
                                   list(hostgen::UnitSection::kEmployerMaterials));
  // Has to come after the employer list: the 钢筋 row there is what turns this list's first row into
  // 甲供暂估.
  bidform::ImportProvisionalMaterials(import(), unit_.unit_dir(),
                                      list(hostgen::UnitSection::kProvisionalMaterials));
  bidform::ImportContractorMaterials(import(), unit_.unit_dir(),
                                     list(hostgen::UnitSection::kContractorMaterials));
  EXPECT_EQ(TableRows("招标_甲评材料", {"编号", "Mark"}),
            (Rows{{"PB001", "材料"}, {"PB003", "材料"}, {"PB002", "主材"}}));
  EXPECT_EQ(TableRows("招标_发包人材料", {"编号", "名称", "供应方"}),
            (Rows{{"010101001", "钢筋 HPB300 Φ10以内", "甲供暂估"}, {"2", "照明配电箱 XM-1", "甲供"}}));
  EXPECT_EQ(TableRows("招标_暂估材料", {"编号", "供应方"}),
            (Rows{{"010101001", "甲供暂估"}, {"ZG002", "乙供暂估"}}));
  // The third material has no code of its own, so it takes its 序号 3. That fallback is not a gap,
  // and the report stays empty.
  EXPECT_EQ(TableRows("招标_承包人材料", {"编号", "名称"}),
            (Rows{{"040101001", "普通硅酸盐水泥 P.O42.5"}, {"040301002", "中砂"}, {"3", "碎石 20mm"}}));
  EXPECT_TRUE(import().ImportReport.empty()) << import().ImportReport.Report();
}

}  // namespace
