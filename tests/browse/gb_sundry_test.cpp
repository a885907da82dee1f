/*
 * Checks how ImportGbSundry flattens the headings, groups and items of a Sundry section into rows
 * of 其他项目, with provisional materials going to a table of their own. Each test passes one kind of
 * section through Load, which imports it and returns the chosen columns in insertion order. The
 * kinds differ in how they number rows, choose units and fill Mark, so the expected rows pin each
 * kind separately. The last test expects an error in place of rows.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// Imports under unit id 6, which the 工程ID columns below expect. The select returns the whole
// table, so a second call on the same fixture would also return the first call's rows.
Rows Load(SectionFixture& f, const std::string& sundry, const std::string& columns) {
  browse::ImportGbSundry(f.staging, 6, f.Section("<Sundry>" + sundry + "</Sundry>"));
  return f.Rows("select " + columns + " from 其他项目 order by rowid");
}

TEST(GbSundry, ProvisionalSums) {
  SectionFixture f;
  const Rows rows = Load(f,
                         "<ProvisionalSums Code='1' Name='暂列金额' Total='50'>"
                         "<ProvisionalSumsGroup Name='G' Unit='元' Total='30' Kind='1'>"
                         "<ProvisionalSumsItem Name='a' Total='20'/><ProvisionalSumsItem Name='b' Total='10' Price='4'/>"
                         "</ProvisionalSumsGroup><Note/><ProvisionalSumsItem Name='c' Total='20'/></ProvisionalSums>",
                         "序号, 名称, 单位, 单价, 合价, Mark, 费用类别, 费用代号, 工程ID, Sort");
  // A missing Price falls back to Total: a gets 20 for both, while b keeps price 4 beside total
  // 10. Numbers follow the position among all children, so Note uses up 2 and c becomes 3, but
  // Sort counts only the rows written. The group's unit is 项 although its Unit says 元.
  EXPECT_EQ(rows, (Rows{{"1", "暂列金额", "项", "<null>", "50", "<null>", "<null>", "1", "6", "1"},
                        {"1", "G", "项", "30", "30", "项", "1", "<null>", "6", "2"},
                        {"1.1", "a", "<null>", "20", "20", "<null>", "<null>", "<null>", "6", "3"},
                        {"1.2", "b", "<null>", "4", "10", "<null>", "<null>", "<null>", "6", "4"},
                        {"3", "c", "<null>", "20", "20", "<null>", "<null>", "<null>", "6", "5"}}));
}

TEST(GbSundry, ProvisionalMaterial) {
  SectionFixture f;
  const Rows rows = Load(f,
                         "<ProvisionalMaterial Code='2' Name='暂估价材料' ProvisionalTotal='9'>"
                         "<M Name='钢筋' Number='R1' ProvisionalPrice='4' Price='5' ProvisionalQuantity='1' Quantity='2'/>"
                         "<M Name='水泥'/><M Name='砂'><Deep Name='x'/></M></ProvisionalMaterial>",
                         "序号, 名称, 单位, 合价, 费用代号");
  // Only the heading reaches 其他项目, with ProvisionalTotal as its 合价; the materials must not appear
  // here.
  EXPECT_EQ(rows, (Rows{{"2", "暂估价材料", "项", "9", "2"}}));
  // ProvisionalPrice and ProvisionalQuantity fill 单价 and 暂估数量, while Price and Quantity fill the
  // confirmed columns. Sort starts at 1 in this table, and the nested Deep element gives no row.
  EXPECT_EQ(f.Rows("select Sort, 名称, 编码, 单价, 确认单价, 暂估数量, 确认数量, 工程ID from 甲方指定暂估价材料 order by rowid"),
            (Rows{{"1", "钢筋", "R1", "4", "5", "1", "2", "6"},
                  {"2", "水泥", "<null>", "<null>", "<null>", "<null>", "<null>", "6"},
                  {"3", "砂", "<null>", "<null>", "<null>", "<null>", "<null>", "6"}}));
}

TEST(GbSundry, SpecialtyProvisionalPrice) {
  SectionFixture f;
  const Rows rows = Load(f,
                         "<SpecialtyProvisionalPrice Name='专业' ProvisionalTotal='8'>"
                         "<SpecialtyProvisionalPriceGroup Name='G' Unit='元' Content='c' Kind='2'>"
                         "<SpecialtyProvisionalPriceItem Name='幕墙' Unit='项' Quantity='1' Price='8' Rate='1'/>"
                         "</SpecialtyProvisionalPriceGroup></SpecialtyProvisionalPrice>",
                         "序号, 名称, 单位, 工程内容, 工程量, 单价, 费率, 暂估金额, 费用类别, Mark");
  // Without a Code the heading's 序号 is null, but groups and items are still numbered by position.
  // ProvisionalTotal goes to 暂估金额 here, not to 合价. An item's Mark is empty text, unlike the null
  // of a provisional sums item.
  EXPECT_EQ(rows, (Rows{{"<null>", "专业", "项", "<null>", "<null>", "<null>", "<null>", "8", "<null>", "<null>"},
                        {"1", "G", "项", "c", "<null>", "<null>", "<null>", "<null>", "2", "项"},
                        {"1.1", "幕墙", "项", "<null>", "1", "8", "1", "<null>", "<null>", ""}}));
}

TEST(GbSundry, DayWork) {
  SectionFixture f;
  const Rows rows = Load(f,
                         "<DayWorkRate Name='计日工' Total='3'><DayWorkRateGroup Name='人工' Unit='元' Code='JR1'>"
                         "<DayWorkRateItem Number='01' Name='普工' Unit='工日' Quantity='2' Price='1' Specification='s'/>"
                         "<DayWorkRateItem Name='技工'/></DayWorkRateGroup></DayWorkRate>",
                         "序号, 名称, 单位, 数量, 单价, 型号规格, 费用代号, Mark");
  // A heading without a Code is numbered 0 here. The group keeps its own unit 元 and is numbered by
  // position, its Code JR1 going to 费用代号. Items take their own Number, so 技工, which has none, gets
  // null instead of 1.2.
  EXPECT_EQ(rows, (Rows{{"0", "计日工", "项", "<null>", "<null>", "<null>", "<null>", "<null>"},
                        {"1", "人工", "元", "<null>", "<null>", "<null>", "JR1", "项"},
                        {"01", "普工", "工日", "2", "1", "s", "<null>", ""},
                        {"<null>", "技工", "<null>", "<null>", "<null>", "<null>", "<null>", ""}}));
}

// An item's Quantity goes to 综合单价 and its Rate to 数量; a group with a Code is numbered by it.
TEST(GbSundry, MainContractorAttendance) {
  SectionFixture f;
  const Rows rows = Load(f,
                         "<MainContractorAttendance Code='5' Name='总包' Kind='1'><MainContractorAttendanceGroup Code='5.1' Name='G'>"
                         "<MainContractorAttendanceItem Name='i' Quantity='800' Rate='1.5' Total='12' Content='c'/>"
                         "</MainContractorAttendanceGroup><MainContractorAttendanceGroup Name='H'/></MainContractorAttendance>",
                         "序号, 名称, 单位, 综合单价, 数量, 合价, 工程内容, 费用类别, Mark");
  // The group's Code replaces only its own number: the item below 5.1 is still 1.1, from the
  // positions of group and item. The second group has no Code and gets its position, 2.
  EXPECT_EQ(rows, (Rows{{"5", "总包", "项", "<null>", "<null>", "<null>", "<null>", "1", "<null>"},
                        {"5.1", "G", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "项"},
                        {"1.1", "i", "<null>", "800", "1.5", "12", "c", "<null>", ""},
                        {"2", "H", "<null>", "<null>", "<null>", "<null>", "<null>", "<null>", "项"}}));
}

TEST(GbSundry, MissingRequiredTotalIsNoted) {
  SectionFixture f;
  // The import is expected to throw before Load reaches its select, so the column list does not
  // matter.
  const std::string error = browse_tests::LoadErrorOf(
      [&] { Load(f, "<ProvisionalSums Name='暂列金额'><ProvisionalSumsItem Name='a'/></ProvisionalSums>", "*"); });
  EXPECT_NE(error.find("Total"), std::string::npos) << error;
}

}  // namespace
