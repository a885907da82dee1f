/*
 * Passes one party element to the importer and checks which attributes become 项目信息 rows.
 */
#include <gtest/gtest.h>

#include "browse/gb_sections.h"
#include "section_fixture.h"

namespace {

using browse_tests::SectionFixture;
using Rows = std::vector<std::vector<std::string>>;

// One list serves every party element, in the list's order, attribute names matched exactly.
TEST(GbPartyInfo, ListedAttributesInTheListsOrder) {
  // Designer comes first although BidTotal leads the element. TenderName and Unknown give no row,
  // while the empty BidApproveDate still gives one with an empty value.
  SectionFixture f;
  browse::ImportGbPartyInfo(f.staging,
                            f.Section("<BidderInfo BidTotal='12.5' TenderName='x' Tenderername='某中学' "
                                      "CompileDate='2024/03/18' Designer='设计院' Unknown='u' BidApproveDate=''/>"));
  EXPECT_EQ(f.Rows("select 属性名称, 属性值, Mark, 分类 from 项目信息 order by rowid"),
            (Rows{{"设计单位", "设计院", "项目", "<null>"},
                  {"编制时间", "2024/03/18", "项目", "<null>"},
                  {"招标人", "某中学", "项目", "<null>"},
                  {"投标总价(元)", "12.5", "项目", "<null>"},
                  {"投标人审定时间", "", "项目", "<null>"}}));
}

}  // namespace
