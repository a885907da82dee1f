/*
 * Builds regional-standard sample files from options and reads them back with pugixml to check
 * structure, attributes and counts. Most tests call SampleText directly and stay in memory, while
 * the MakeSampleCommand tests run the command line and parse the file it wrote. Both routes end in
 * the same Parse, Root and Count helpers. Each test builds its own document, so none depends on
 * another having run.
 */
#include "hostgen/samples/sample_xml.h"

#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"

namespace {

using hostgen::SampleKind;
using hostgen::SampleOptions;
using hostgen::UnitSection;

// parse_declaration is added because pugixml's default flags drop the XML declaration; with it the
// declaration stays in the document as a node of its own. A parse error is reported here, but the
// caller still gets the document.
pugi::xml_document Parse(const std::string& text) {
  pugi::xml_document doc;
  auto result = doc.load_string(text.c_str(), pugi::parse_default | pugi::parse_declaration);
  EXPECT_TRUE(result) << result.description();
  return doc;
}

// Gives a null node when the root has another name. pugixml lets a null node be queried and
// answers with empty values, so a test that relies on the root asserts it first.
pugi::xml_node Root(const pugi::xml_document& doc) { return doc.child("建设项目"); }

size_t Count(const pugi::xml_document& doc, const std::string& xpath) {
  return doc.select_nodes(xpath.c_str()).size();
}

TEST(SampleFile, DefaultIsAUtf8FileOfTheRegionalStandard) {
  const std::string text = hostgen::SampleText({});
  // rfind with start position 0 can only match at the very beginning, so this is a prefix test:
  // the text must open with the declaration, with nothing before it.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
  auto doc = Parse(text);
  auto root = Root(doc);
  ASSERT_TRUE(root);
  EXPECT_EQ(std::string(root.attribute("数据标准").value()), "广西造价软件数据交换标准");
  EXPECT_EQ(std::string(root.attribute("文件类型").value()), "0");
  EXPECT_FALSE(std::string(root.attribute("项目编号").value()).empty());
  EXPECT_FALSE(std::string(root.attribute("项目名称").value()).empty());
}

// Every element the import walks, each with the attributes it reads of it, is in the default file.
TEST(SampleFile, CarriesEverySectionTheImportReads) {
  auto doc = Parse(hostgen::SampleText({}));
  const std::string unit = "/建设项目/单项工程/单位工程";
  struct Case {
    std::string path;
    std::vector<const char*> attributes;
  } cases[] = {
      {"/建设项目/招标信息",
       {"招标人", "工程造价咨询人", "招标方法定代表人或其授权人", "工程造价咨询方法定代表人或其授权人",
        "编制人", "复核人", "编制时间", "复核时间"}},
      {"/建设项目/项目其他信息/项目其他信息明细", {"属性名称", "属性值"}},
      {"/建设项目/项目其他费用", {}},
      {"/建设项目/单项工程", {"工程名称", "总造价"}},
      {unit,
       {"工程名称", "定额库编号", "清单规范", "建筑面积", "总造价", "暂估合价", "安全文明施工费",
        "建安劳保费"}},
      {unit + "/取费标准/取费标准明细", {"取费标准ID", "取费标准名称", "是否默认取费", "定额库号"}},
      {unit + "/费用汇总/费用汇总分部", {"取费标准ID"}},
      {unit + "/费用汇总/费用汇总分部/费用汇总明细",
       {"序号", "费用类别", "费用代码", "费用名称", "计算基础", "费率", "金额", "备注"}},
      {unit + "/费用汇总/费用汇总分部/费用汇总明细/费用汇总明细/费用汇总明细", {"序号"}},
      {unit + "/分部分项/分部", {"编号", "名称", "是否税前项目"}},
      {unit + "/分部分项/分部/分部", {"编号", "名称"}},
      {unit + "/分部分项/分部/分部/分部/清单项目", {"编码"}},
      {unit + "/分部分项/分部/清单项目",
       {"取费标准ID", "编码", "名称", "单位", "工程量", "综合单价", "人工单价", "材料单价", "机械单价",
        "主材单价", "设备单价", "管理费", "利润", "综合合价", "暂估材料单价", "主要清单"}},
      {unit + "/分部分项/分部/清单项目/定额/定额项目",
       {"取费标准ID", "定额库编号", "标准编码", "编码", "名称", "单位", "工程量", "综合单价", "人工单价",
        "材料单价", "机械单价", "主材单价", "设备单价", "管理费", "利润", "综合合价", "暂估材料单价"}},
      {unit + "/分部分项/分部/清单项目/定额/定额项目/定额消耗量明细", {"工料机编码", "消耗量"}},
      {unit + "/分部分项/分部/清单项目/工料机分析表/工料机分析明细",
       {"工料机编码", "工料机名称", "单位", "单价", "数量"}},
      {unit + "/措施项目/措施项目分部", {"取费标准ID"}},
      {unit + "/措施项目/措施项目分部/技术措施部分/技术措施费用", {"序号", "名称"}},
      {unit + "/措施项目/措施项目分部/技术措施部分/技术措施费用/清单项目/定额/定额项目", {"标准编码"}},
      {unit + "/措施项目/措施项目分部/技术措施部分/清单项目", {"编码", "名称"}},
      {unit + "/措施项目/措施项目分部/其他措施部分/措施费用",
       {"名称", "费率", "序号", "单位", "费用代号", "计算基础", "费用类别", "备注"}},
      {unit + "/其他项目/其他项目分部", {"取费标准ID"}},
      {unit + "/其他项目/其他项目分部/其他项目明细",
       {"序号", "名称", "费用代号", "单位", "计算基数", "费率", "合价", "费用类别", "备注"}},
      {unit + "/其他项目/其他项目分部/其他项目明细/其他项目明细/其他项目明细", {"序号"}},
      {unit + "/计日工/计日工分部/计日工明细",
       {"编码", "名称", "单位", "工程量", "单价", "合价", "费用类型", "备注"}},
      {unit + "/工料机汇总/工料机子目",
       {"编码", "名称", "单位", "工料类型", "单价", "总用量", "供应方", "合价", "对应甲方指定评标材料编码",
        "主要材料"}},
      {unit + "/工料机汇总/工料机子目/配比明细", {"工料机编码", "消耗量"}},
      {unit + "/工料机汇总/工料机子目/机械组成明细", {"工料机编码", "消耗量"}},
      {unit + "/甲方指定评标材料/甲方指定评标材料明细", {"编码", "名称", "单位", "控制单价", "工料类型"}},
      {unit + "/发包人提供材料和工程设备一览表/发包人提供材料和工程设备明细",
       {"序号", "名称", "单位", "数量", "单价", "交货方式", "送达地点", "备注"}},
      {unit + "/甲方指定暂估价材料/甲方指定暂估价材料明细", {"编码", "名称", "单位", "单价", "备注"}},
      {unit + "/承包人提供主要材料和工程设备", {"差额调整方法"}},
      {unit + "/承包人提供主要材料和工程设备/承包人提供主要材料和工程设备_造价信息差额调整法明细",
       {"序号", "名称", "单位", "数量", "基准单价", "合计价差", "风险系数", "备注"}},
  };
  // select_node returns the first match in document order, so the attributes are tested on one row
  // per path. An empty attribute list tests only that the element is there.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto node = doc.select_node(c.path.c_str()).node();
    // ASSERT leaves the whole test, so the first missing element ends the run and the paths after
    // it are not looked at.
    ASSERT_TRUE(node);
    // An attribute counts as present even when its value is empty; only a missing one is false.
    for (const char* attribute : c.attributes) EXPECT_TRUE(node.attribute(attribute)) << attribute;
  }
  // The optional attributes are present on some rows and absent on others.
  EXPECT_GT(Count(doc, unit + "/工料机汇总/工料机子目[not(@基价)]"), 0u);
  EXPECT_GT(Count(doc, unit + "/措施项目/措施项目分部/其他措施部分/措施费用[not(@计算基础)]"), 0u);
  EXPECT_GT(Count(doc, unit + "/发包人提供材料和工程设备一览表/*[not(@编码)]"), 0u);
  EXPECT_GT(Count(doc, unit + "/发包人提供材料和工程设备一览表/*[@名称规格型号]"), 0u);
  EXPECT_EQ(std::string(doc.select_node((unit + "/承包人提供主要材料和工程设备").c_str())
                            .node()
                            .attribute("差额调整方法")
                            .value()),
            "造价信息差额调整法");
}

TEST(SampleFile, DefaultHasTwoSingleItemsOfTwoUnitsAfterThreeProjectElements) {
  auto doc = Parse(hostgen::SampleText({}));
  std::vector<std::string> children;
  for (auto child : Root(doc).children()) children.push_back(child.name());
  EXPECT_EQ(children,
            (std::vector<std::string>{"招标信息", "项目其他信息", "项目其他费用", "单项工程", "单项工程"}));
  // Two 单项工程 with two 单位工程 each make the four units that other tests count on with default
  // options.
  for (auto single : Root(doc).children("单项工程")) {
    EXPECT_EQ(std::distance(single.begin(), single.end()), 2);
    for (auto unit : single.children()) EXPECT_STREQ(unit.name(), "单位工程");
  }
}

// The kind sets the 文件类型 number and also which element holds the parties. For control price and
// bid that element carries a total as well, under a different attribute name in each.
TEST(SampleFile, KindChoosesTheFileTypeAndTheParties) {
  struct Case {
    SampleKind kind;
    const char* file_type;
    const char* parties;
    const char* total;
  } cases[] = {
      {SampleKind::kTender, "0", "招标信息", nullptr},
      {SampleKind::kControlPrice, "2", "招标控制价信息", "招标控制价"},
      {SampleKind::kBid, "1", "投标信息", "总造价"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file_type);
    SampleOptions options;
    options.kind = c.kind;
    auto doc = Parse(hostgen::SampleText(options));
    EXPECT_STREQ(Root(doc).attribute("文件类型").value(), c.file_type);
    auto parties = Root(doc).child(c.parties);
    ASSERT_TRUE(parties);
    // The tender case has no total and is skipped. For the others as_double gives 0 when the
    // attribute is missing, so being above 0 proves both presence and value.
    if (c.total) {
      EXPECT_GT(parties.attribute(c.total).as_double(), 0.0);
    }
  }
}

// An XML parser turns a literal line break inside an attribute into a space. Breaks survive only
// when written as character references, and that is what this test depends on.
TEST(SampleFile, MultiLineNamesReadBackWithTheirLineBreaks) {
  auto doc = Parse(hostgen::SampleText({}));
  std::set<std::string> breaks;
  for (auto node : doc.select_nodes("//分部分项//清单项目")) {
    std::string name = node.node().attribute("名称").value();
    // CRLF has to be tested first, because such a name also contains a plain line feed and would
    // otherwise be taken for LF.
    if (name.find("\r\n") != std::string::npos) {
      breaks.insert("CRLF");
    } else if (name.find('\n') != std::string::npos) {
      breaks.insert("LF");
    }
  }
  EXPECT_EQ(breaks, (std::set<std::string>{"CRLF", "LF"}));
  auto notes = doc.select_node("//项目其他信息明细[@属性名称='编制说明']").node();
  EXPECT_NE(std::string(notes.attribute("属性值").value()).find("\r\n"), std::string::npos);
}

// Goes through each section by itself: the file must shrink to one unit whose only child is that
// section, and the section must not be empty. A section added to AllUnitSections is covered
// without a change here.
TEST(SampleFile, OneUnitWithOneSection) {
  for (UnitSection section : hostgen::AllUnitSections()) {
    const std::string name(hostgen::SectionElementName(section));
    SCOPED_TRACE(name);
    auto doc = Parse(hostgen::SampleText(fixtures::OneSection(section)));
    auto units = doc.select_nodes("//单位工程");
    ASSERT_EQ(units.size(), 1u);
    std::vector<std::string> children;
    for (auto child : units.first().node().children()) children.push_back(child.name());
    EXPECT_EQ(children, std::vector<std::string>{name});
    EXPECT_TRUE(units.first().node().first_child().first_child()) << "the section has rows";
  }
}

TEST(SampleFile, AttributeRulesDropOrReplaceAttributesWherever) {
  SampleOptions options;
  // The three rules cover removal, a plain replacement, and a value full of characters that need
  // escaping. The tab is among them because, written literally in an attribute, it would be read
  // back as a space.
  options.attribute_rules = {{"单位工程", "建筑面积", std::nullopt},
                             {"单位工程", "清单规范", "2016简易"},
                             {"定额项目", "标准编码", "A&B <\"x\">\t"}};
  auto doc = Parse(hostgen::SampleText(options));
  EXPECT_EQ(Count(doc, "//单位工程[@建筑面积]"), 0u);
  // Four is the number of units in the default file, so the replacement has reached each of them.
  EXPECT_EQ(Count(doc, "//单位工程[@清单规范='2016简易']"), 4u);
  auto quotas = doc.select_nodes("//定额项目");
  ASSERT_FALSE(quotas.empty());
  for (auto quota : quotas) EXPECT_STREQ(quota.node().attribute("标准编码").value(), "A&B <\"x\">\t");
  // Other elements keep their attributes of the same name.
  EXPECT_GT(Count(doc, "//清单项目[@单位]"), 0u);
}

// The same rows are generated in two layouts. Nested, a row's place in the tree must agree with
// its number; flat, the rows are siblings and only the number still shows the level.
TEST(SampleFile, OtherItemsNestByTheirNumbersOrStayFlat) {
  SampleOptions options = fixtures::OneSection(UnitSection::kOtherItems);
  auto nested = Parse(hostgen::SampleText(options));
  for (auto node : nested.select_nodes("//其他项目明细")) {
    auto row = node.node();
    std::string number = row.attribute("序号").value();
    if (std::string(row.parent().name()) == "其他项目明细") {
      // The dot belongs to the prefix: below a parent numbered 1, the number 1.2 passes and 12
      // does not. Rows directly under the part must have no dot at all.
      EXPECT_EQ(number.rfind(std::string(row.parent().attribute("序号").value()) + ".", 0), 0u) << number;
    } else {
      EXPECT_EQ(number.find('.'), std::string::npos) << number;
    }
  }
  options.other_items_layout = hostgen::OtherItemsLayout::kFlat;
  auto flat = Parse(hostgen::SampleText(options));
  EXPECT_EQ(Count(flat, "//其他项目明细/其他项目明细"), 0u);
  // Equal counts show that flattening moves rows and loses none; the dotted numbers looked for
  // next show that they are not renumbered either.
  EXPECT_EQ(Count(flat, "//其他项目明细"), Count(nested, "//其他项目明细"));
  EXPECT_GT(Count(flat, "//其他项目分部/其他项目明细[contains(@序号, '.')]"), 0u);
}

// Asks for the 分部分项 section only, so the size options are tested without the other sections.
TEST(SampleFile, SizeOptionsScaleUnitsItemsAndQuotas) {
  SampleOptions options;
  options.units = 5;
  options.items_per_unit = 130;
  options.quotas_per_item = 3;
  options.sections = {UnitSection::kBoq};
  auto doc = Parse(hostgen::SampleText(options));
  std::vector<size_t> per_single;
  for (auto single : Root(doc).children("单项工程"))
    per_single.push_back(
        std::distance(single.children("单位工程").begin(), single.children("单位工程").end()));
  // Units are grouped two to a 单项工程 unless told otherwise, so five units give 2, 2 and 1, the last
  // group taking the remainder.
  EXPECT_EQ(per_single, (std::vector<size_t>{2, 2, 1}));
  for (auto unit : doc.select_nodes("//单位工程")) {
    // The leading dot keeps the search below this unit. Without it the path would start at the
    // document root and return the items of all five units.
    auto items = unit.node().select_nodes(".//分部分项//清单项目");
    EXPECT_EQ(items.size(), 130u);
    std::set<std::string> codes;
    for (auto item : items) {
      codes.insert(item.node().attribute("编码").value());
      EXPECT_EQ(item.node().select_nodes("定额/定额项目").size(), 3u);
    }
    // The set drops repeated codes, so 130 entries for 130 items means that no code occurs twice.
    EXPECT_EQ(codes.size(), 130u) << "item codes are unique within a unit";
  }
  // The last top-level division is the pre-tax one.
  auto last = doc.select_node("//单位工程/分部分项").node().last_child();
  // The generator puts the pre-tax division last; this looks at the first unit in the document.
  EXPECT_STREQ(last.attribute("是否税前项目").value(), "true");
}

TEST(MakeSampleCommand, WritesAControlPriceFileOfTheRequestedSize) {
  fixtures::ScratchFolder dir;
  // The "out" folder has not been created, so the command has to make it before it can write the
  // file.
  const auto file = dir.path() / "out" / "控制价.gxtb";
  ASSERT_EQ(
      fixtures::RunKdxml({"make-sample", file.string(), "--control-price", "--units", "3", "--items", "5"}),
      0);
  auto doc = Parse(fixtures::ReadFile(file));
  EXPECT_STREQ(Root(doc).attribute("文件类型").value(), "2");
  EXPECT_EQ(Count(doc, "//单位工程"), 3u);
  // The parentheses pick the first unit of the whole document; without them [1] would mean the
  // first unit within each 单项工程.
  EXPECT_EQ(Count(doc, "(//单位工程)[1]/分部分项//清单项目"), 5u);
  EXPECT_NE(fixtures::RunKdxml({"make-sample", file.string(), "--units", "many"}), 0);

  // Writes to the same path again, hence --overwrite. Five units in groups of three give two 单项工程,
  // the first with three units and the second with two.
  ASSERT_EQ(fixtures::RunKdxml({"make-sample", file.string(), "--units", "5", "--units-per-group", "3",
                                "--simple-tax", "--items", "1", "--overwrite"}),
            0);
  doc = Parse(fixtures::ReadFile(file));
  EXPECT_EQ(Count(doc, "//单项工程"), 2u);
  EXPECT_EQ(Count(doc, "(//单项工程)[1]/单位工程"), 3u);
  EXPECT_EQ(Count(doc, "//单位工程[@清单规范='广西2016简易计税法清单计价规范']"), 5u);
  EXPECT_NE(fixtures::RunKdxml({"make-sample", file.string(), "--units-per-group", "0"}), 0);
}

// The units take the rules in turn: each unit, its fee standards, quotas and resources carry its
// standard's number; a demolition unit is of the simple tax method's bill standard.
TEST(MakeSampleCommand, UnitsTakeTheQuotaRulesInTurn) {
  fixtures::ScratchFolder dir;
  const auto file = dir.path() / "rules.gxtb";
  ASSERT_EQ(fixtures::RunKdxml({"make-sample", file.string(), "--units", "4", "--rules", "安装2015,拆除2011,市政2014"}),
            0);
  auto doc = Parse(fixtures::ReadFile(file));
  // Three rules for four units: the list starts over, so unit 4 has the number of unit 1.
  const char* numbers[] = {"45020115", "45090111", "45030114", "45020115"};
  for (int unit = 1; unit <= 4; ++unit) {
    SCOPED_TRACE(unit);
    const std::string path = "(//单位工程)[" + std::to_string(unit) + "]";
    const std::string number = numbers[unit - 1];
    EXPECT_EQ(doc.select_node(path.c_str()).node().attribute("定额库编号").value(), number);
    for (const char* below : {"//取费标准明细/@定额库号", "//定额项目/@定额库编号", "//工料机子目/@定额库编号"}) {
      const auto values = doc.select_nodes((path + below).c_str());
      // The loop below passes when nothing is selected, so each path must first be shown to find
      // something. The values are then compared one by one, which makes a single row with another
      // unit's number fail.
      EXPECT_FALSE(values.empty()) << below;
      for (const auto& value : values) EXPECT_EQ(value.attribute().value(), number) << below;
    }
    // Only unit 2 takes the second rule, 拆除2011, and so only it has the simple-tax bill standard.
    EXPECT_STREQ(doc.select_node(path.c_str()).node().attribute("清单规范").value(),
                 unit == 2 ? "广西2016简易计税法清单计价规范" : "广西2016一般计税法清单计价规范");
  }
  // A rule the installation does not know is refused, and no file is written.
  const auto refused = dir.path() / "refused.gxtb";
  // The first rule in the list is a known one, so a single unknown name is enough to refuse the
  // whole command. The exit code is compared with 2 exactly, not just with any failure.
  EXPECT_EQ(fixtures::RunKdxml({"make-sample", refused.string(), "--rules", "建筑2013,无此规则"}), 2);
  EXPECT_FALSE(std::filesystem::exists(refused));
}

}  // namespace
