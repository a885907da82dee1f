#include <gtest/gtest.h>

#include "browse/ztb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::Memo;
using browse_tests::SectionFixture;

std::string Resource(const std::string& kind, const std::string& supplier, const std::string& children = "") {
  return "<工料机子目 编码='R' 名称='n' 单位='t' 单价='1' 总用量='2' 合价='2' 工料类型='" + kind + "' 供应方='" +
         supplier + "' 标准编码='S' 定额库编号='L' 主要材料='true' 暂估价材料='false'>" + children + "</工料机子目>";
}

// The first listed digit decides the kind; the supplier is 甲供 only when its leading whole number is 1.
TEST(ZtbResources, KindAndSupplierWords) {
  struct Case {
    std::string kind, supplier, mark, supplier_word;
  };
  const Case cases[] = {
      {"2", "1", "材料", "甲供"},  {"12", " 1", "人工", "甲供"}, {"8", "1.5", "机材", "甲供"},
      {"", "2", "机材", "乙供"},   {"75", "0", "主材", "乙供"},  {"4", "", "物料", "乙供"},
      {"7", "甲供", "费用", "乙供"},
  };
  SectionFixture f;
  std::string xml = "<工料机汇总>";
  for (const Case& c : cases) xml += Resource(c.kind, c.supplier);
  browse::ImportZtbResourceSummary(f.staging, browse_tests::kUnitId, f.Section(xml + "</工料机汇总>"));
  const auto rows = f.Rows("select 工料类型, Mark, 供应方, 工程ID from 工料机 order by rowid");
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i], (std::vector<std::string>{cases[i].kind, cases[i].mark, cases[i].supplier_word, "7"}))
        << "工料类型 " << cases[i].kind << ", 供应方 '" << cases[i].supplier << "'";
  }
}

TEST(ZtbResources, PartsOfMixesAndMachines) {
  SectionFixture f;
  const std::string mix = "<配比明细 工料机编码='A' 消耗量='0.5' 供应方='1'/><配比明细 工料机编码='B' 消耗量='2' 供应方='0'/>";
  const std::string machine = "<机械组成明细 工料机编码='M' 消耗量='3'/>";
  browse::ImportZtbResourceSummary(f.staging, 1,
                           f.Section("<工料机汇总>" + Resource("2", "0", mix) + Resource("3", "0", machine) +
                                     Resource("2", "0") + "</工料机汇总>"));
  EXPECT_EQ(f.Column("工料机", "材料明细"),
            (std::vector<std::string>{Memo({{"A", "0.5", "甲供"}, {"B", "2", "乙供"}}), Memo({{"M", "3", ""}}), "<null>"}));
  // Optional attributes that are absent leave their columns empty.
  EXPECT_EQ(f.Column("工料机", "规格"), (std::vector<std::string>{"<null>", "<null>", "<null>"}));
}

// A resource with both kinds of part: every child is read as a mix part, then as a machine part, whose
// lines (third field empty) are the ones kept.
TEST(ZtbResources, AResourceWithBothKindsOfPartKeepsTheMachineLines) {
  SectionFixture f;
  const std::string parts = "<配比明细 工料机编码='A' 消耗量='0.5' 供应方='1'/><机械组成明细 工料机编码='M' 消耗量='3' 供应方='0'/>";
  browse::ImportZtbResourceSummary(f.staging, 1, f.Section("<工料机汇总>" + Resource("3", "0", parts) + "</工料机汇总>"));
  EXPECT_EQ(f.Column("工料机", "材料明细"), (std::vector<std::string>{Memo({{"A", "0.5", ""}, {"M", "3", ""}})}));
}

// The attributes are read in the order of the row and of a part's line, so the error names the first
// missing one in that order.
TEST(ZtbResources, MissingRequiredAttributeIsNoted) {
  struct Case {
    std::string xml, named;
  };
  const std::string mix_without_supplier = "<配比明细 工料机编码='A' 消耗量='1'/>";
  const std::string machine = "<机械组成明细 工料机编码='M' 消耗量='3' 供应方='0'/>";
  const Case cases[] = {
      {"<工料机子目 编码='R' 名称='n'/>", "“工料机子目”缺少必需的属性“供应方”"},
      {"<工料机子目 编码='R' 名称='n' 供应方='1'/>", "“工料机子目”缺少必需的属性“单位”"},
      {Resource("2", "0", mix_without_supplier), "“配比明细”缺少必需的属性“供应方”"},
      {Resource("2", "0", machine + mix_without_supplier), "“配比明细”缺少必需的属性“供应方”"},
      {Resource("2", "0", "<配比明细/>"), "“配比明细”缺少必需的属性“供应方”"},
      {Resource("3", "0", "<机械组成明细 消耗量='3'/>"), "“机械组成明细”缺少必需的属性“工料机编码”"},
  };
  for (const Case& c : cases) {
    SectionFixture f;
    const auto section = f.Section("<工料机汇总>" + c.xml + "</工料机汇总>");
    const std::string error = browse_tests::LoadErrorOf([&] { browse::ImportZtbResourceSummary(f.staging, 1, section); });
    EXPECT_NE(error.find(c.named), std::string::npos) << c.xml << ": " << error;
  }
}

TEST(ZtbResources, NoSectionWritesNothing) {
  SectionFixture f;
  browse::ImportZtbResourceSummary(f.staging, 1, platform::xml::Node());
  EXPECT_TRUE(f.Rows("select * from 工料机").empty());
}

}  // namespace
