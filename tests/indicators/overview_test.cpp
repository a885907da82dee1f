// The overview and feature attributes of the building and installation families: the archive
// placeholder, the value rules and the date normalisation.
#include <gtest/gtest.h>

#include <string>

#include "common/date_forms.h"
#include "indicators/building_family.h"
#include "indicators/family_fixture.h"
#include "indicators/install_family.h"
#include "indicators/landscape_family.h"
#include "indicators/municipal_family.h"

namespace {

using indicators_test::FamilyFixture;

// One key of the unit's settings as a table row gives it to FamilyFixture::Ini. The pointers refer
// to string literals, so a row owns nothing and can be copied freely.
struct IniLine {
  // The tests pass 工程概况, 工程档案 or 工程特征 here. The same key may stand in two sections with different
  // values, which is how a placeholder and its replacement are told apart.
  const char* section;
  const char* key;
  const char* value;
};

// One row of a table: the settings to write, then the attribute to read back and the text it must
// have. Rows are filled by position, so a reordered field would silently swap two texts of the
// same type. Empty lines test what an absent key gives.
struct Case {
  const char* what;
  std::vector<IniLine> lines;
  const char* element;  // 土建工程概况, 安装工程特征, ...
  const char* attribute;
  const char* expected;
};

// Checks each row against one family's writer. EXPECT lets the remaining rows run after a
// mismatch, and the trace adds the row's name to the failure, since all rows share one source
// line.
void RunCases(indicators::FamilyWriter writer, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new fixture for each row keeps the keys of one row from answering for a key the next row
    // leaves out.
    FamilyFixture unit;
    for (const IniLine& line : c.lines) unit.Ini(line.section, line.key, line.value);
    // The settings must be complete before this call, because the fixture is given the writer here
    // and returns the attribute the expectation compares.
    EXPECT_EQ(unit.Attribute(writer, c.element, c.attribute), c.expected);
  }
}

// The building rows pin three number rules. An area loses a unit at its end and becomes 0 if
// nothing is left: 3500.5m2 gives 3500.5, m2 gives 0, but 约1200㎡ keeps 约1200. A duration loses
// 日历天, so 180日历天 gives 180 and 半年 stays. A floor count takes a number at the start: 18层 gives 18
// and 地上18层 gives 0.
TEST(IndicatorOverview, BuildingPlaceholdersAndRules) {
  // Short names keep the table rows on one line: the first three are sections of the settings, the
  // last is the element that most rows read.
  const char* O = "工程概况";
  const char* A = "工程档案";
  const char* F = "工程特征";
  const char* E = "土建工程概况";
  // A placeholder is replaced by the 工程档案 value when it is the one its row knows, with blanks
  // around it ignored. Thus 计价定额 takes %定额规则%, while 编制人员 leaves %编制人员% as plain text. A known
  // placeholder without an archive value gives an empty text, or 0 for the area.
  RunCases(indicators::WriteBuildingIndicators,
           {{"placeholder in blanks", {{O, "建设单位", "\t %建设单位% "}, {A, "建设单位", "甲公司"}}, E, "建设单位", "甲公司"},
            {"another row's placeholder is text", {{O, "编制人员", "%编制人员%"}, {A, "编制人员", "王"}}, E, "编制人员", "%编制人员%"},
            {"quota rule placeholder", {{O, "计价定额", "%定额规则%"}, {A, "定额规则", "建筑2013"}}, E, "计价定额", "建筑2013"},
            {"no fallback without placeholder", {{A, "工程名称", "楼"}}, E, "工程名称", ""},
            {"placeholder, archive key missing", {{O, "编制人员资格证号", "%编制人证号%"}}, E, "编制人员资格证号", ""},
            {"area placeholder, archive key missing", {{O, "建筑面积", "%建筑面积%"}}, E, "建筑面积", "0"},
            {"material source knows no placeholder", {{O, "材料价格来源", "%材料价格来源%"}, {A, "材料价格来源", "x"}}, E, "材料价格来源", "%材料价格来源%"},
            {"area m2", {{O, "建筑面积", "m2"}}, E, "建筑面积", "0"},
            {"area 3500.5m2", {{O, "建筑面积", "3500.5m2"}}, E, "建筑面积", "3500.5"},
            {"area 3500㎡", {{O, "建筑面积", "3500㎡"}}, E, "建筑面积", "3500"},
            {"area private mark", {{O, "建筑面积", "1200\xEE\x80\x80"}}, E, "建筑面积", "1200"},
            {"area 约1200㎡", {{O, "建筑面积", "约1200㎡"}}, E, "建筑面积", "约1200"},
            {"area 1200 m2", {{O, "建筑面积", "1200 m2"}}, E, "建筑面积", "1200 "},
            {"area 3500平方米", {{O, "建筑面积", "3500平方米"}}, E, "建筑面积", "3500平方米"},
            {"duration 180日历天", {{O, "工期要求", "180日历天"}}, E, "工期要求", "180"},
            {"duration 半年", {{O, "工期要求", "半年"}}, E, "工期要求", "半年"},
            {"pricing kind 结算", {{A, "计价类型", "结算"}}, E, "计价类型", "结算"},
            {"pricing kind 招标控制价", {{A, "计价类型", "招标控制价"}}, E, "计价类型", "其他"},
            {"pricing kind from overview ignored", {{O, "计价类型", "预算"}}, E, "计价类型", "其他"},
            {"pricing method 清单法", {{A, "计价方式", "清单法"}}, E, "计价方式", "清单"},
            {"pricing method 工料法", {{A, "计价方式", "工料法"}}, E, "计价方式", "工料"},
            {"pricing method empty", {}, E, "计价方式", "清单"},
            {"pricing method 定额计价", {{A, "计价方式", "定额计价"}}, E, "计价方式", "定额计价"},
            {"date normalised", {{O, "编制日期", "2016年5月3日"}}, E, "编制日期", "2016-05-03"},
            {"empty date is today", {}, E, "审核日期", "2026-12-14"},
            {"floors 18层", {{F, "地上层数", "18层"}}, "土建工程特征", "地上层数", "18"},
            {"floors -2", {{F, "地下层数", "-2"}}, "土建工程特征", "地下层数", "-2"},
            {"floors 地上18层", {{F, "地上层数", "地上18层"}}, "土建工程特征", "地上层数", "0"},
            {"foundation from 基础类别", {{F, "基础类别", "筏板"}, {F, "基础类型", "桩"}}, "土建工程特征", "基础类型", "筏板"},
            {"text feature empty stays", {}, "土建工程特征", "外墙类型", ""}});
}

// The height follows the leading-number rule, unlike the area: 23.6米 gives 23.6, while 约24m and an
// empty value give 0. 楼宇智能 is read from the long key with the brackets, so 有 wins over the 无 under
// the short key.
TEST(IndicatorOverview, InstallationPlaceholdersAndRules) {
  const char* O = "工程概况";
  const char* A = "工程档案";
  const char* F = "工程特征";
  const char* E = "安装工程概况";
  RunCases(indicators::WriteInstallIndicators,
           {{"placeholder", {{O, "建设单位", " %建设单位%"}, {A, "建设单位", "乙公司"}}, E, "建设单位", "乙公司"},
            {"area 1200.5m2", {{O, "建筑面积", "1200.5m2"}}, E, "建筑面积", "1200.5"},
            {"duration 365日历天", {{O, "工期要求", "365日历天"}}, E, "工期要求", "365"},
            {"duration 3个月", {{O, "工期要求", "3个月"}}, E, "工期要求", "3个月"},
            {"empty certificate stays empty", {}, E, "审核人员资格证号", ""},
            {"empty date is today", {}, E, "编制日期", "2026-12-14"},
            {"pricing kind empty", {}, E, "计价类型", "其他"},
            {"height 23.6米", {{F, "建筑高度", "23.6米"}}, "安装工程特征", "建筑高度", "23.6"},
            {"height 约24m", {{F, "建筑高度", "约24m"}}, "安装工程特征", "建筑高度", "0"},
            {"height empty", {}, "安装工程特征", "建筑高度", "0"},
            {"intelligence from its long key", {{F, "楼宇智能(含电视、电话)", "有"}, {F, "楼宇智能", "无"}}, "安装工程特征", "楼宇智能", "有"},
            {"water empty stays", {}, "安装工程特征", "给水", ""}});
}

// Three writers share these section names but differ in the keys they read and the placeholders
// they know, so a rule shown for one family must not be assumed for another.
TEST(IndicatorOverview, MunicipalAndLandscapingPlaceholdersAndConversions) {
  const char* O = "工程概况";
  const char* A = "工程档案";
  const char* F = "工程特征";
  // The value must be the placeholder and nothing else but blanks, and the replacement is not
  // resolved again. The cost only drops a final 元: 约12万元 gives 约12万, 元 alone gives an empty text,
  // and an absent key gives 0. Lengths and widths need a digit in front, so 12.5公里 gives 12.5, .5
  // gives 0, and 3-5 passes whole.
  RunCases(indicators::WriteMunicipalIndicators,
           {{"padded placeholder", {{O, "工程名称", " %工程名称% "}, {A, "工程名称", "路"}}, "市政工程概况", "工程名称", "路"},
            {"placeholder with a suffix", {{O, "工程名称", "%工程名称%（暂定）"}, {A, "工程名称", "路"}}, "市政工程概况", "工程名称", "%工程名称%（暂定）"},
            {"resolved once only", {{O, "建设单位", "%建设单位%"}, {A, "建设单位", "%工程名称%"}, {A, "工程名称", "x"}}, "市政工程概况", "建设单位", "%工程名称%"},
            {"2007 reads 编制人 and resolves it", {{O, "编制人", "%编制人%"}, {A, "编制人", "张"}}, "市政工程概况", "编制人员", "张"},
            {"own key of a row without test", {{O, "联系人", "%联系人%"}, {A, "联系人", "李"}}, "市政工程概况", "联系人", "%联系人%"},
            {"cost 1234.56元", {{O, "工程造价", "1234.56元"}}, "市政工程概况", "总造价", "1234.56"},
            {"cost 约12万元", {{O, "工程造价", "约12万元"}}, "市政工程概况", "总造价", "约12万"},
            {"cost 元 alone", {{O, "工程造价", "元"}}, "市政工程概况", "总造价", ""},
            {"cost empty", {}, "市政工程概况", "总造价", "0"},
            {"duration 工期180天", {{O, "工期要求", "工期180天"}}, "市政工程概况", "工期要求", "工期180"},
            {"pricing type 招标控制价", {{A, "计价类型", "招标控制价"}}, "市政工程概况", "计价类型", "其他"},
            {"pricing method 定额计价", {{A, "计价方式", "定额计价"}}, "市政工程概况", "计价方式", "定额计价"},
            {"no 000.GC: today", {}, "市政工程概况", "编制日期", "2026-12-14"},
            {"length 12.5公里", {{F, "总长(公里)", "12.5公里"}}, "市政工程特征", "总长", "12.5"},
            {"width 3-5", {{F, "路幅宽度(m)", "3-5"}}, "市政工程特征", "路幅宽度", "3-5"},
            {"width .5", {{F, "人行道宽度(m)", ".5"}}, "市政工程特征", "人行道宽度", "0"},
            {"width 约30", {{F, "分隔带宽度(m)", "约30"}}, "市政工程特征", "分隔带宽度", "0"}});
  // The 2014 family reads 编制人员 but resolves %编制人%, where the 2007 rows above read the key 编制人 for
  // the same attribute.
  RunCases(indicators::WriteMunicipal2014Indicators,
           {{"2014 keeps %编制人员%", {{O, "编制人员", "%编制人员%"}, {A, "编制人员", "王"}}, "市政工程概况_2014", "编制人员", "%编制人员%"},
            {"2014 resolves %编制人%", {{O, "编制人员", "%编制人%"}, {A, "编制人", "王"}}, "市政工程概况_2014", "编制人员", "王"},
            {"no 000.GC: today", {}, "市政工程概况_2014", "审核日期", "2026-12-14"},
            {"surface text", {{F, "道路面层", "沥青"}}, "市政工程特征_2014", "道路面层", "沥青"}});
  // The duration shows the order of steps: the placeholder is resolved first and the unit cut
  // afterwards, so %工期要求% becomes 365日历天 and then 365.
  RunCases(indicators::WriteLandscapeIndicators,
           {{"duration through placeholder", {{O, "工期要求", "%工期要求%"}, {A, "工期要求", "365日历天"}}, "园林工程概况", "工期要求", "365"},
            {"quota rule placeholder", {{O, "计价定额", "%定额规则%"}, {A, "定额规则", "园林2013"}}, "园林工程概况", "计价定额", "园林2013"},
            {"pricing type 控制价", {{A, "计价类型", "控制价"}}, "园林工程概况", "计价类型", "控制价"},
            {"planted 1200㎡", {{F, "种植面积", "1200㎡"}}, "园林工程特征", "种植面积", "1200"},
            {"pavilion area from 享、廊", {{F, "享、廊建筑面积(m2)", "85m2"}}, "园林工程特征", "亭廊建筑面积", "85"},
            {"亭廊 key is not read", {{F, "亭廊建筑面积(m2)", "85"}}, "园林工程特征", "亭廊建筑面积", "0"},
            {"no 000.GC: today", {}, "园林工程概况", "编制日期", "2026-12-14"}});
}

// The date rule works on runs of digits, whatever stands between them, and does not check that the
// result is a real day.
TEST(NormalizeDate, RunsOfDigitsMakeYearMonthDay) {
  // A run of four or more digits is the year wherever it stands, so 5/3/2016 and 2016-5-3 agree.
  // In 16年5月3日 no run is long enough: the year stays empty, 16 becomes the month and the last run
  // 3 the day. A text without digits keeps its two dashes, and one of blanks takes the given day.
  const std::pair<const char*, const char*> cases[] = {
      {"2016年5月3日", "2016-05-03"}, {"2016-5-3", "2016-05-03"}, {"2016.05.03", "2016-05-03"},
      {"5/3/2016", "2016-05-03"},     {"20160503", "20160503--"}, {"16年5月3日", "-16-03"},
      {"无日期", "--"},                {" \t", "2026-12-14"},     {"2016年0月100日", "2016-100-"},
      {"99999999999999999999年1月", "99999999999999999999-01-"}};
  // The day for empty input is passed in, which keeps the expected texts independent of the clock.
  for (const auto& [text, expected] : cases) EXPECT_EQ(NormalizeDate(text, "2026-12-14"), expected) << text;
  // The real current day changes, so only the length of its text is checked: four, two and two
  // digits with two dashes make 10.
  EXPECT_EQ(NormalizeDate("", TodayText()).size(), 10u);
}

}  // namespace
