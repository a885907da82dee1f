/*
 * Runs the national bill importers on small XML sections and reads the staging tables back with
 * SQL. Item and Norm build the elements, and Load wraps them in a section, calls the importer for
 * that section and returns the main columns in row order. Unit number 4 is used throughout. Tests
 * of faulty input run Load inside LoadErrorOf and compare the message it returns, wholly or in
 * part.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "common/progress_window.h"
#include "section_fixture.h"

namespace {

using browse_tests::Memo;
using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// The default extra is an empty Attr because an item without that attribute fails the load. A
// caller that passes its own extra replaces the default and must repeat Attr='' in it.
std::string Item(const std::string& name, const std::string& children = "", const std::string& extra = "Attr=''") {
  return "<WorkElement Number='I" + name + "' Name='" + name + "' Unit='m3' " + extra + ">" + children + "</WorkElement>";
}

// Takes extra before children, the reverse of Item, so arguments cannot be moved from one helper
// to the other unchanged. A quota loads without Attr, hence the empty default.
std::string Norm(const std::string& name, const std::string& extra = "", const std::string& children = "") {
  return "<Norm Number='Q" + name + "' Name='" + name + "' Unit='m3' Quantity='1' " + extra + ">" + children + "</Norm>";
}

// The section name picks both the importer and the table read back: Preliminaries goes to 措施表, any
// other name to 清单表. The query covers the whole table, so a second load of the same section into
// one fixture would also return the earlier rows.
Rows Load(SectionFixture& f, const std::string& body, const char* section = "DivisionalAndElementalWorks") {
  const auto node = f.Section(std::string("<") + section + ">" + body + "</" + section + ">");
  // Converted to std::string because comparing two character pointers would compare addresses, not
  // text.
  if (std::string(section) == "Preliminaries")
    browse::ImportGbPreliminaries(f.staging, 4, node);
  else
    browse::ImportGbDivisionalAndElementalWorks(f.staging, 4, node);
  return f.Rows("select Mark, 名称, Sort, OO from " + std::string(section == std::string("Preliminaries") ? "措施表" : "清单表") +
                " order by rowid");
}

// Rows in document order, written with the numbers the renumbering at the end of a load gives them
// (Sort the rowid, items numbered 1, 2 ... in their unit); Attr's lines after the first give
// description rows, blank ones none; quotas only under an item with a Norm child.
TEST(GbBills, RowsCountersAndDescriptions) {
  SectionFixture f;
  // The line breaks in Attr are written as character references, since an XML parser turns literal
  // breaks in an attribute into spaces. Its four lines give two 描述 rows: the first line gives none
  // and the third is blank. Item b has number 2 at Sort 9 because the counter advances on 项 rows
  // alone, and the cost summary and NormX add no row.
  const Rows rows = Load(f, "<SummaryOfBasicCost Labor='1'/>" +
                                Item("a", Norm("q1") + Norm("q2"), "Attr='1.a&#13;&#10;2.b&#13;&#10;  &#13;&#10;3.c'") +
                                "<DivisionalWorks Name='D'><DivisionalWorks Name='D2'>" + Norm("q3") + "</DivisionalWorks>" +
                                Item("b", "<NormX Number='x' Name='x' Unit='x' Quantity='1'/>") + "</DivisionalWorks>");
  EXPECT_EQ(rows, (Rows{{"项", "a", "1", "1"},
                        {"描述", "2.b", "2", "<null>"},
                        {"描述", "3.c", "3", "<null>"},
                        {"定额", "q1", "4", "<null>"},
                        {"定额", "q2", "5", "<null>"},
                        {"部", "D", "6", "<null>"},
                        {"部", "D2", "7", "<null>"},
                        {"定额", "q3", "8", "<null>"},
                        {"项", "b", "9", "2"}}));
  EXPECT_EQ(f.Rows("select count(*) from 清单表 where 工程ID<>4"), (Rows{{"0"}}));
  // The progress window is a global pointer, which must be null again once the load has returned.
  EXPECT_EQ(PubProgress, nullptr);

  // The measures count again from 1.
  EXPECT_EQ(Load(f, Item("m"), "Preliminaries"), (Rows{{"项", "m", "1", "1"}}));
}

TEST(GbBills, MainItemFlag) {
  SectionFixture f;
  // "true" and "1" set the flag, "FALSE" shows that case does not matter there, and item d, with
  // no Major at all, gets 0 and not null.
  Load(f, Item("a", "", "Attr='' Major='true'") + Item("b", "", "Attr='' Major='1'") + Item("c", "", "Attr='' Major='FALSE'") +
              Item("d"));
  EXPECT_EQ(f.Column("清单表", "主要清单"), (std::vector<std::string>{"1", "1", "0", "0"}));
  SectionFixture g;
  // Any other word, such as "yes", ends the load with an error that names the attribute; it is not
  // read as false.
  const std::string error = browse_tests::LoadErrorOf([&] { Load(g, Item("a", "", "Attr='' Major='yes'")); });
  EXPECT_NE(error.find("Major"), std::string::npos) << error;
}

TEST(GbBills, DivisionColumnsAndCostSplit) {
  SectionFixture f;
  // The division's Attr lands in 项目特征, while the item's empty Attr leaves that column null. Costs
  // come from the SummaryOfBasicCost child, and a cost it does not give stays null instead of
  // becoming 0.
  Load(f, "<DivisionalWorks Name='D' Attr='说明' Total='9'><SummaryOfBasicCost Labor='1' Appraisal='2'/></DivisionalWorks>" +
              Item("a", "<SummaryOfBasicCost Tax='3' Profit='4'/>", "Attr='' Rate='12.5'"));
  EXPECT_EQ(f.Rows("select 项目特征, 综合合价, 人工费, 暂估价, 税金, 利润, 管理费费率 from 清单表 order by rowid"),
            (Rows{{"说明", "9", "1", "2", "<null>", "<null>", "<null>"}, {"<null>", "<null>", "<null>", "<null>", "3", "4", "12.5"}}));
}

// The separator rules of each detail column: absent optional fields drop with their separator.
TEST(GbBills, DetailLinesOfAnItem) {
  struct Case {
    std::string children;
    std::string column;
    std::string memo;
  };
  // Left open on purpose, so that each case can add a Remark or close the element straight away.
  const std::string express = "<ExpressElement OrderNumber='1' Express='2*3' Quantity='6' Kind='1'";
  // A dropped field leaves no empty place: Labor 1 and Profit 9 give just two fields. The leading
  // field is different, as Material 2 without Labor gives an empty field and then 2. In 定额明细
  // quantity and labour share a field, "1==1", but without Labor the quantity stands alone and
  // Material follows in the next one. A line break inside Express splits the entry into two memo
  // lines.
  const Case cases[] = {
      {express + " Remark='r'/>", "算式工程量", Memo({{"1", "2*3", "6", "1", "r"}})},
      {express + "/>", "算式工程量", Memo({{"1", "2*3", "6", "1"}})},
      {"<PriceAnalysis><PriceItem Labor='1' Profit='9'/></PriceAnalysis>", "单价明细", Memo({{"1", "9"}})},
      {"<PriceAnalysis><PriceItem Material='2'/></PriceAnalysis>", "单价明细", Memo({{"", "2"}})},
      {"<PriceAnalysis><OriginalPriceItem Labor='1'/><PriceItem Labor='2'/></PriceAnalysis>", "调整前单价明细", Memo({{"1"}})},
      {"<PriceAnalysis><OriginalPriceItem Labor='1'/><PriceItem Labor='2'/></PriceAnalysis>", "单价明细", Memo({{"2"}})},
      {"<PriceAnalysis><LabourMaterialsEquipmentsMachinesElement Quantity='3'/></PriceAnalysis>", "定额消耗量明细",
       Memo({{"", "3"}})},
      {"<PriceAnalysis><NormItem Number='A' Name='n' Unit='u' Quantity='1'><PriceItem Labor='1' Material='2' "
       "MainMaterialEquipment='3' Machine='4' Overhead='5' RiskRate='6' StatutoryFees='7' Tax='8' Profit='9'/></NormItem>"
       "</PriceAnalysis>",
       "定额明细", Memo({{"A", "n", "u", "1==1", "2", "3", "4", "5", "6", "7", "8", "9"}})},
      {"<PriceAnalysis><NormItem Number='A' Name='n' Unit='u' Quantity='1'/></PriceAnalysis>", "定额明细", Memo({{"A", "n", "u", "1"}})},
      {"<PriceAnalysis><NormItem Number='A' Name='n' Unit='u' Quantity='1'><PriceItem Material='2'/></NormItem></PriceAnalysis>",
       "定额明细", Memo({{"A", "n", "u", "1", "2"}})},
      {"<WorkContent Name='挖'/><WorkContent Name='运' Total='5'/><WorkContent Name='填' Remark='r'/>", "工作内容",
       Memo({{"甲"}, {"乙"}, {"挖"}, {"运", "5"}, {"填", "r"}})},
      {"<ExpressElement OrderNumber='1' Express='a&#10;b' Quantity='6' Kind='1'/>" + express + "/>", "算式工程量",
       Memo({{"1", "a"}, {"b", "6", "1"}, {"1", "2*3", "6", "1"}})},
  };
  for (const Case& c : cases) {
    SectionFixture f;
    // The item carries a two-line WorkContent attribute in each case; the 工作内容 case expects those
    // lines ahead of the ones from WorkContent children.
    Load(f, Item("a", c.children, "Attr='' WorkContent='甲&#13;&#10;乙'"));
    EXPECT_EQ(f.Rows("select \"" + c.column + "\" from 清单表 where Mark='项'"), Rows{{c.memo}}) << c.children;
  }
}

TEST(GbBills, QuotaInformationAndDetails) {
  SectionFixture f;
  const std::string children =
      "<LabourMaterialsEquipmentsMachinesElement Number='R' Quantity='2' NOCost='0'/>"
      "<CombinedNorm Number='C' Name='n' Unit='u' NormIdentity='1'/>"
      "<UnitPriceCalculationOfItem Name='人工费' Rate='10' Total='5'/><Other Name='x'/>";
  // Three quotas show the difference between empty and null: 定额信息 is an empty string for the quota
  // without any information attributes, while detail columns without matching children stay null.
  // Each attribute present adds a line of label and value, such as 册 and 建筑. The Other elements
  // leave no trace.
  Load(f, Norm("q", "Volume='建筑' Chapter='土石方'", children) + Norm("r") + Norm("s", "Conversion='x'", "<Other/>"));
  EXPECT_EQ(f.Rows("select 定额信息, 定额消耗量明细, 组合定额, 子目单价计算, 算式工程量 from 清单表 order by rowid"),
            (Rows{{Memo({{"册", "建筑"}, {"章", "土石方"}}), Memo({{"R", "2", "0"}}), Memo({{"C", "n", "u", "1"}}),
                   Memo({{"人工费", "10", "5"}}), "<null>"},
                  {"", "<null>", "<null>", "<null>", "<null>"},
                  {Memo({{"换算说明", "x"}}), "<null>", "<null>", "<null>", "<null>"}}));
}

TEST(GbBills, MissingRequiredAttributesAreNoted) {
  SectionFixture f;
  // Attr has to be present but may be empty: the same kind of item loads with Attr='' elsewhere in
  // these tests.
  const std::string no_attr = browse_tests::LoadErrorOf([&] { Load(f, "<WorkElement Number='I' Name='n' Unit='u'/>"); });
  EXPECT_NE(no_attr.find("Attr"), std::string::npos) << no_attr;
  SectionFixture g;
  const std::string no_express =
      browse_tests::LoadErrorOf([&] { Load(g, Norm("q", "", "<ExpressElement OrderNumber='1'/>")); });
  EXPECT_NE(no_express.find("Express"), std::string::npos) << no_express;
  // A load that ends in an error must also leave the global progress pointer null, or later loads
  // would find a stale window.
  EXPECT_EQ(PubProgress, nullptr);
}

// Of two attributes of one name the first is read, in the row's columns and in its detail lines alike.
TEST(GbBills, FirstOfRepeatedAttributesIsRead) {
  SectionFixture f;
  // Repeated attributes are not well-formed XML, so this relies on the reader accepting them.
  // Major='maybe' would end the load if it were looked at, so a successful load already shows that
  // the second value is ignored.
  Load(f, Item("a", "<ExpressElement OrderNumber='1' Express='x' Express='y' Quantity='6' Kind='1'/>",
               "Attr='' Major='true' Major='maybe' Total='1' Total='2'") +
              Norm("q", "Volume='一' Volume='二'"));
  EXPECT_EQ(f.Rows("select 主要清单, 综合合价, 算式工程量, 定额信息 from 清单表 order by rowid"),
            (Rows{{"1", "1", Memo({{"1", "x", "6", "1"}}), "<null>"},
                  {"0", "<null>", "<null>", Memo({{"册", "一"}})}}));
}

// An item with several faults reports the one met first: its required columns, then Major, then the
// lines of its children, then Attr.
TEST(GbBills, FirstFaultOfAnItemIsReported) {
  struct Case {
    std::string item;
    std::string expected;
  };
  // Each case mends the fault reported by the one before or leaves a later one in place. The
  // second lacks Unit and has a bad Major, and Unit is reported; the third has its Unit, so Major
  // is named although its ExpressElement is also incomplete. Only the last, with nothing else
  // wrong, gets as far as the missing Attr.
  const Case cases[] = {
      {"<WorkElement Name='n' Major='x'/>", "元素“WorkElement”缺少必需的属性“Number”"},
      {"<WorkElement Number='I' Name='n' Major='x'/>", "元素“WorkElement”缺少必需的属性“Unit”"},
      {"<WorkElement Number='I' Name='n' Unit='u' Major='x'><ExpressElement/></WorkElement>",
       "元素“WorkElement”的属性“Major”不是逻辑值：x"},
      {"<WorkElement Number='I' Name='n' Unit='u'><ExpressElement Express='e'/></WorkElement>",
       "元素“ExpressElement”缺少必需的属性“OrderNumber”"},
      {"<WorkElement Number='I' Name='n' Unit='u'><WorkContent Total='1'/></WorkElement>",
       "元素“WorkContent”缺少必需的属性“Name”"},
      {"<WorkElement Number='I' Name='n' Unit='u'/>", "元素“WorkElement”缺少必需的属性“Attr”"},
  };
  for (const Case& c : cases) {
    // A new fixture for each case keeps rows and state of a failed load away from the next.
    SectionFixture f;
    EXPECT_EQ(browse_tests::LoadErrorOf([&] { Load(f, c.item); }), c.expected) << c.item;
  }
}

}  // namespace
