/*
 * Runs the importers of four material lists on hand-built sections and reads the staging tables
 * back by SQL, where <null> marks a column left unset as opposed to an empty text. The checks
 * centre on what the importers decide themselves: the Mark derived from a kind, the source of a
 * name, the running Sort and the table a contractor's row goes to.
 */
#include <gtest/gtest.h>

#include "browse/ztb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

TEST(ZtbMaterials, EvaluationMaterialKindsAndPlaces) {
  SectionFixture f;
  std::string xml = "<甲方指定评标材料>";
  for (const char* kind : {"3", "13", "25", "8"})
    xml += std::string("<材料 编码='E' 名称='n' 单位='t' 控制单价='1' 工料类型='") + kind + "'/>";
  xml += "<材料 编码='E' 名称='n' 单位='t' 控制单价='1'/></甲方指定评标材料>";
  browse::ImportZtbEvaluationMaterials(f.staging, browse_tests::kUnitId, f.Section(xml));
  // 13 contains both 1 and 3 and becomes 人工, not the 机械 that 3 alone gives. An unlisted kind such
  // as 8 gets an empty Mark, while a missing 工料类型 leaves both columns null.
  EXPECT_EQ(f.Rows("select 工料类型, Mark, Sort, 工程ID from 甲方指定评标材料 order by rowid"),
            (Rows{{"3", "机械", "1", "7"},
                  {"13", "人工", "2", "7"},
                  {"25", "材料", "3", "7"},
                  {"8", "", "4", "7"},
                  {"<null>", "<null>", "5", "7"}}));
}

TEST(ZtbMaterials, ProvisionalMaterialOptionalColumnsStayEmpty) {
  SectionFixture f;
  browse::ImportZtbProvisionalMaterials(f.staging, 1,
                                        f.Section("<甲方指定暂估价材料><材料 编码='P' 名称='n' 单位='t' 单价='5'/></甲方指定暂估价材料>"));
  // An absent amount stays null, which keeps it apart from an amount given as 0.
  EXPECT_EQ(f.Rows("select 编码, 单价, 确认单价, 暂估数量, 确认数量, 暂估合价, 确认合价, 单价差额, 合价差额, 备注 from 甲方指定暂估价材料"),
            (Rows{{"P", "5", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>"}}));
}

// 名称 comes from 名称规格型号, replaced by 名称 when the row has both.
TEST(ZtbMaterials, EmployerMaterialNames) {
  SectionFixture f;
  const std::string rest = " 序号='1' 单位='t' 数量='1' 单价='2' 交货方式='送' 送达地点='场' 备注=''";
  browse::ImportZtbEmployerMaterials(f.staging, 1,
                                     f.Section("<发包人提供材料和工程设备一览表><材料 名称规格型号='A' 名称='B'" + rest +
                                               "/><材料 名称规格型号='A'" + rest + "/><材料" + rest +
                                               "/></发包人提供材料和工程设备一览表>"));
  // The third row has neither attribute. It is still stored, with a null name.
  EXPECT_EQ(f.Column("发包人材料", "名称"), (std::vector<std::string>{"B", "A", "<null>"}));
}

TEST(ZtbMaterials, ContractorTableIsChosenByTheAdjustmentMethod) {
  const std::string information_row =
      "<材料 序号='1' 名称='n' 单位='t' 数量='1' 基准单价='1' 投标单价='1' 发包人确认单价='1' 合计价差='0' 风险系数='5' 备注=''/>";
  const std::string index_row = "<材料 序号='1' 名称='n' 变值权重='0.2' 基本价格指数='100' 现行价格指数='103' 备注=''/>";
  struct Case {
    std::string method;
    std::string row;
    const char* table;
  };
  // The first method selects the 信息差额 table. The empty method goes to the 价格指数 table, so its row
  // must carry the index attributes.
  const Case cases[] = {{"造价信息差额调整法", information_row, "承包人材料_信息差额"},
                        {"价格指数差额调整法", index_row, "承包人材料_价格指数"},
                        {"", index_row, "承包人材料_价格指数"}};
  for (const Case& c : cases) {
    SectionFixture f;
    // The row is given three times so that Sort can be seen to count 1, 2, 3 in the chosen table.
    browse::ImportZtbContractorMaterials(f.staging, browse_tests::kUnitId,
                                         f.Section("<承包人提供主要材料和工程设备 差额调整方法='" + c.method + "'>" + c.row +
                                                   c.row + c.row + "</承包人提供主要材料和工程设备>"));
    // The method is stored as written, an empty one as an empty text.
    EXPECT_EQ(f.Rows("select 工程ID, 差额调整方法 from 差额调整方法"), (Rows{{"7", c.method}})) << c.method;
    EXPECT_EQ(f.Rows(std::string("select Sort, 工程ID from ") + c.table + " order by rowid"),
              (Rows{{"1", "7"}, {"2", "7"}, {"3", "7"}}))
        << c.method;
    // Wrapping the literal in std::string compares the text and not the two pointers.
    const char* other = c.table == std::string("承包人材料_信息差额") ? "承包人材料_价格指数" : "承包人材料_信息差额";
    EXPECT_TRUE(f.Rows(std::string("select * from ") + other).empty()) << c.method;
  }
}

}  // namespace
