// The lists of the building and installation families: element order, attribute order and every key
// pinned by goldens where each key holds its own name; the variants by tax method and by the 2015
// installation rule; what a unit without values gets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ini_snapshot.h"
#include "export/xml_elements.h"
#include "fixtures/project_digest.h"
#include "indicators/building_family.h"
#include "indicators/family_fixture.h"
#include "indicators/install_family.h"
#include "indicators/landscape_family.h"
#include "indicators/municipal_family.h"

namespace {

using indicators::IndicatorValues;
using indicators_test::EveryKeyHoldsItsName;
using indicators_test::FamilyFixture;
using indicators_test::FamilyNamed;

// Overview and features whose keys hold their own names, so that the goldens pin the keys read too.
void KeysHoldTheirNames(FamilyFixture& unit, const std::vector<std::string>& overview,
                        const std::vector<std::string>& features) {
  for (const auto& key : overview) unit.Ini("工程概况", key, key);
  for (const auto& key : features) unit.Ini("工程特征", key, key);
  // 计价类型 is the one key here that gets a value other than its own name.
  unit.Ini("工程档案", "计价类型", "结算");
  unit.Ini("工程档案", "计价方式", "计价方式");
}

// The installation cases use this list as it is; the building test adds two keys to a copy of it.
const std::vector<std::string> kInstallOverview = {
    "建设单位", "工程地点", "招标范围", "计价定额", "清单规范", "编制单位", "编制单位联系电话", "编制人员",
    "编制人员资格证号", "编制日期", "工程名称", "建筑面积", "工期要求", "材料价格来源", "计税方法", "审核单位",
    "审核单位联系电话", "审核人员", "审核人员资格证号", "审核日期"};
const std::vector<std::string> kInstallFeatures = {"结构及层数", "建筑高度", "给水", "排水", "电气", "消防",
                                                   "楼宇智能(含电视、电话)", "通风空调", "燃气", "其他"};

TEST(IndicatorFamilyGolden, BuildingPinsEveryElementAttributeAndKey) {
  FamilyFixture unit;
  std::vector<std::string> overview = kInstallOverview;
  overview.insert(overview.end(), {"结构类型", "工程用途"});
  KeysHoldTheirNames(unit, overview,
                     {"地上建筑面积", "地下建筑面积", "地上层数", "地下层数", "檐口高度", "地下室层高", "首层层高",
                      "标准层层高", "抗震烈度设防", "有无人防", "地基处理", "基础类别", "外墙类型", "隔墙类型",
                      "是否使用商品混凝土", "主要混凝土标号", "楼地面装饰", "外立面装饰", "内墙装饰", "天棚装饰",
                      "门窗类型", "屋面防水做法", "地下室防水", "屋面墙面保温隔热"});
  // EveryKeyHoldsItsName fills the lists and KeysHoldTheirNames the overview and features, so a
  // value in the dump shows the key it was read from, and a swapped or renamed key no longer
  // matches the golden.
  const std::string dump = unit.Write(indicators::WriteBuildingIndicators, "土建工程",
                                      EveryKeyHoldsItsName(FamilyNamed("土建工程")), "建筑2013");
  // The comparison must give empty text; anything else it returns is printed by the failure.
  EXPECT_EQ(fixtures::CompareWithGolden("indicators/building.txt", dump), "");
}

TEST(IndicatorFamilyGolden, InstallationByRule) {
  struct Case {
    const char* rule;
    const char* element;
    const char* golden;
  };
  // A longer rule containing 安装2015 is chosen for the 2015 element but gets the other lists.
  const Case cases[] = {{"安装2015", "安装工程_2015", "indicators/install2015.txt"},
                        {"安装2008", "安装工程", "indicators/install2008.txt"},
                        {"广西安装2015修订", "安装工程_2015", "indicators/install2015_longer_rule.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // Guards the table itself: Write takes the element name without checking it, so it must be the
    // one the driver would choose for this rule.
    ASSERT_EQ(indicators::FamilyOfQuotaRule(c.rule)->element, c.element);
    FamilyFixture unit;
    KeysHoldTheirNames(unit, kInstallOverview, kInstallFeatures);
    // All three cases go through the same writer, so the goldens differ through the rule and
    // through the element with its keys.
    const std::string dump = unit.Write(indicators::WriteInstallIndicators, c.element,
                                        EveryKeyHoldsItsName(FamilyNamed(c.element)), c.rule);
    EXPECT_EQ(fixtures::CompareWithGolden(c.golden, dump), "");
  }
}

TEST(IndicatorFamilyGolden, MunicipalAndLandscapingPinEveryElementAttributeAndKey) {
  struct Case {
    indicators::FamilyWriter writer;
    const char* element;
    const char* rule;
    std::vector<std::string> overview, features;
    const char* golden;
  };
  // Shared by 市政2014 and 园林2013; the 2007 municipal case names its own overview keys.
  const std::vector<std::string> overview_2014 = {
      "建设单位", "工程地点", "招标范围", "计价定额", "清单规范", "编制单位", "编制单位联系电话", "编制人员",
      "编制人员资格证号", "编制日期", "工程名称", "工期要求", "材料价格来源", "计税方法", "审核单位",
      "审核单位联系电话", "审核人员", "审核人员资格证号", "审核日期"};
  // The unit in parentheses is part of the key in 000.GC, so 总长 without (公里) would be a different
  // key.
  const std::vector<std::string> road = {"总长(公里)", "路幅宽度(m)", "行车道宽度(m)", "人行道宽度(m)", "分隔带宽度(m)"};
  // Takes the first list by value, so road stays unchanged and can serve both municipal cases.
  auto with = [](std::vector<std::string> keys, const std::vector<std::string>& more) {
    keys.insert(keys.end(), more.begin(), more.end());
    return keys;
  };
  const Case cases[] = {
      {indicators::WriteMunicipalIndicators, "市政工程", "市政2007",
       {"工程编号", "工程名称", "建设单位", "联系人", "联系电话", "中标单位", "代理单位", "工程造价", "工期要求",
        "招标范围", "编制人", "编制人证号", "审核人", "审核人证号", "材料价格来源", "定额规则", "清单规范", "编制日期",
        "工作内容", "其他包括"},
       with(road, {"道路结构层", "是否使用商品混凝土"}), "indicators/municipal2007.txt"},
      {indicators::WriteMunicipal2014Indicators, "市政工程_2014", "市政2014", overview_2014,
       with(road, {"道路面层", "道路基层", "排水管道"}), "indicators/municipal2014.txt"},
      {indicators::WriteLandscapeIndicators, "园林工程", "园林2013", overview_2014,
       {"种植面积", "主要乔木品种", "主要灌木品种", "草皮品种", "园路铺装面积(m2)", "铺装材料品种", "行车道面积(m2)",
        "行车道类型", "享、廊建筑面积(m2)", "结构类型", "装饰类型"},
       "indicators/landscape.txt"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    ASSERT_EQ(indicators::FamilyOfQuotaRule(c.rule)->element, c.element);
    FamilyFixture unit;
    KeysHoldTheirNames(unit, c.overview, c.features);
    const std::string dump = unit.Write(c.writer, c.element, EveryKeyHoldsItsName(FamilyNamed(c.element)), c.rule);
    EXPECT_EQ(fixtures::CompareWithGolden(c.golden, dump), "");
  }
}

// Every attribute of the lists (below 造价经济指标) of a dump.
std::vector<std::string> ListAttributeValues(const platform::xml::Node& node) {
  // Collects depth first, a node's own attributes before those of its children, so an attribute on
  // the starting element is checked too.
  std::vector<std::string> values;
  for (const auto& [name, value] : node.Attributes()) values.emplace_back(value);
  for (const auto& child : node.Children())
    for (auto& value : ListAttributeValues(child)) values.push_back(std::move(value));
  return values;
}

TEST(IndicatorFamilyLists, WithoutValuesEveryElementIsWrittenWithZero) {
  struct Case {
    indicators::FamilyWriter writer;
    const char* rule;
    std::vector<std::pair<std::string, std::size_t>> lists;  // path below 造价经济指标, children
  };
  // 安装2015 and 安装拆除2013 share a writer but not their lists: 8 item lines and 主要工程量指标 for the
  // first, 7 and 各项工料指标 for the second.
  const Case cases[] = {
      {indicators::WriteBuildingIndicators, "建筑2013",
       {{"工程经济指标/单位工程经济指标", 13}, {"工程经济指标/分部分项和单价措施经济指标", 22},
        {"主要工程量指标", 26}, {"主要工料指标", 12}}},
      {indicators::WriteInstallIndicators, "安装2015",
       {{"工程经济指标/单位工程经济指标", 12}, {"工程经济指标/分部分项和单价措施经济指标", 8},
        {"主要工程量指标", 25}}},
      {indicators::WriteInstallIndicators, "安装拆除2013",
       {{"工程经济指标/单位工程经济指标", 12}, {"工程经济指标/分部分项和单价措施经济指标", 7},
        {"各项工料指标", 25}}},
      {indicators::WriteMunicipalIndicators, "市政2007",
       {{"工程经济指标/单位工程经济指标", 13}, {"工程经济指标/分部分项和单价措施经济指标", 10},
        {"每公里主要工程量指标", 8}, {"每公里主要工料指标", 13}}},
      {indicators::WriteMunicipal2014Indicators, "市政2014",
       {{"工程经济指标/单位工程经济指标", 13}, {"工程经济指标/分部分项和单价措施经济指标", 12},
        {"每公里主要工程量指标", 9}, {"每公里主要工料指标", 14}}},
      {indicators::WriteLandscapeIndicators, "园林2013",
       {{"工程经济指标/单位工程经济指标", 13}, {"工程经济指标/分部分项和单价措施经济指标", 5},
        {"每平方主要工程量指标", 7}, {"每平方主要工料指标", 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    // The folder stays empty, so the snapshot is made for a 000.GC that does not exist, and the
    // unit gets no indicator values either.
    fixtures::ScratchFolder none;
    const IniSnapshot missing(none / "000.GC");
    const indicators::IndicatorUnit unit{&missing, {}, c.rule, "", "2026-12-14"};
    auto document = platform::xml::Document::New();
    auto family = document.SetRoot("family");
    c.writer(unit, family);
    auto group = family.Child("造价经济指标");
    for (const auto& [path, count] : c.lists) {
      auto list = group;
      // Walks the path one name at a time. For 工程经济指标/单位工程经济指标 the first round takes the text up
      // to the slash; in the second, find returns npos, which min cuts down to the path's length,
      // and start then lies past the end and stops the loop.
      for (std::size_t start = 0; start <= path.size();) {
        const auto slash = std::min(path.find('/', start), path.size());
        list = list.Child(path.substr(start, slash - start));
        start = slash + 1;
      }
      ASSERT_TRUE(list) << path;
      EXPECT_EQ(list.ChildCount(), count) << path;
    }
    for (const auto& value : ListAttributeValues(group)) EXPECT_EQ(value, "0");
    // The tax line is always the sixth or seventh line: 人工费 follows it.
    auto lines = group.Child("工程经济指标").Child("单位工程经济指标");
    // With 13 lines the tax line is at index 6 and 人工费 at 7; the installation lists have 12 lines,
    // and both stand one place earlier.
    EXPECT_EQ(lines.Child(lines.ChildCount() == 13 ? 7 : 6).Name(), "人工费");
    // The first two paths of each case share the parent 工程经济指标, so the group has one child fewer
    // than there are paths: four paths give three children.
    EXPECT_EQ(group.ChildCount(), c.lists.size() - 1);
  }
}

TEST(IndicatorFamilyLists, TaxMethodChoosesTaxLineAndPercentFormOnlyInShares) {
  IndicatorValues values;
  // The tax keys hold their own names, so the tax line tells which set it was read from: sSj for
  // 税金, sZzs for 增值税.
  for (const char* key : {"sSj1", "sSj2", "sSj3", "sZzs1", "sZzs2", "sZzs3"}) values.Set(key, key);
  // The same bare "%" is set as amount and as share: the amount keeps it, the share turns into
  // "0". A share of "12%" is written as it stands.
  values.Set("sZj1", "%");
  values.Set("sZj3", "%");
  values.Set("sGf1", "3.50");
  values.Set("sGf2", "-12.345");
  values.Set("sGf3", "12%");
  struct Case {
    indicators::FamilyWriter writer;
    const char* suffix;
    const char* tax_line;  // the element at the tax line's position and its 金额
    std::size_t position;
    const char* second = "单方造价";  // the per-area attribute
  };
  // An empty suffix gives 增值税, just as _一般计税法 does. The position is 5 for the installation writer,
  // which has one line fewer before the tax line.
  const Case cases[] = {{indicators::WriteBuildingIndicators, "_简易计税法", "税金 金额=\"sSj1\"", 6},
                        {indicators::WriteBuildingIndicators, "_一般计税法", "增值税 金额=\"sZzs1\"", 6},
                        {indicators::WriteBuildingIndicators, "", "增值税 金额=\"sZzs1\"", 6},
                        {indicators::WriteInstallIndicators, "_简易计税法", "税金 金额=\"sSj1\"", 5},
                        {indicators::WriteInstallIndicators, "_一般计税法", "增值税 金额=\"sZzs1\"", 5},
                        {indicators::WriteMunicipalIndicators, "_简易计税法", "税金 金额=\"sSj1\"", 6, "造价"},
                        {indicators::WriteMunicipal2014Indicators, "_一般计税法", "增值税 金额=\"sZzs1\"", 6, "造价"},
                        {indicators::WriteLandscapeIndicators, "_简易计税法", "税金 金额=\"sSj1\"", 6, "造价"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.suffix);
    fixtures::ScratchFolder none;
    const IniSnapshot missing(none / "000.GC");
    // The quota rule is 建筑2013 for each writer, so the cases differ in writer and tax suffix
    // alone.
    const indicators::IndicatorUnit unit{&missing, values, "建筑2013", c.suffix, "2026-12-14"};
    auto document = platform::xml::Document::New();
    auto family = document.SetRoot("family");
    c.writer(unit, family);
    auto lines = family.Child("造价经济指标").Child("工程经济指标").Child("单位工程经济指标");
    const std::string tax = xml_export::CanonicalDump(lines.Child(c.position));
    // Cuts the dump at its second space: the first ends the element name, the second ends the 金额
    // attribute, which leaves 税金 金额="sSj1" in the first case.
    EXPECT_EQ(tax.substr(0, tax.find(' ', tax.find(' ') + 1)), c.tax_line);
    EXPECT_EQ(lines.Children("税金").size() + lines.Children("增值税").size(), 1u);
    const std::string second = c.second;
    // sZj2 was given no value, so the per-area attribute falls back to "0".
    EXPECT_EQ(xml_export::CanonicalDump(lines.Child(0)), "工程总造价 金额=\"%\" " + second + "=\"0\" 占总造价比例=\"0\"\n");
    EXPECT_EQ(xml_export::CanonicalDump(lines.Child("规费")),
              "规费 金额=\"3.50\" " + second + "=\"-12.345\" 占总造价比例=\"12%\"\n");
  }
}

}  // namespace
