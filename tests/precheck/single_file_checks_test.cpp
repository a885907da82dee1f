// The checks of one file: zero unit prices and general information.
#include <gtest/gtest.h>

#include "checks/bidfile/single_file_checks.h"
#include "precheck_harness.h"

namespace {

using prechecktest::Harness;
using prechecktest::RowTexts;

TEST(ZeroUnitPrices, ListsZeroItemsOfBothTablesInSortOrderWithTheirUnitNames) {
  Harness h;
  // Ids follow the order of creation: the root and the single project come before the units, so 土建
  // gets 3 and 安装 gets 4, the numbers expected in the 工程ID column.
  auto root = h.bid.Root();
  auto single = h.bid.Single(root, "教学楼");
  auto a = h.bid.Unit(single, "土建");
  auto b = h.bid.Unit(single, "安装");
  // 安装 is the later unit but its item is added first, and the expected rows keep that order, B1
  // before A1: they follow the source table, not the unit.
  h.bid.Item("清单表", b, {{"编号", "B1"}, {"名称", "管道"}, {"单位", "m"}, {"工程量", "5"}, {"综合单价", "0"},
                          {"取费标准ID", "1"}});
  // Covers number format and gaps too: 10.50 is listed as 10.5, and the absent 取费标准ID gives an
  // empty cell.
  h.bid.Item("清单表", a, {{"编号", "A1"}, {"名称", "挖土"}, {"单位", "m3"}, {"工程量", "10.50"}, {"综合单价", "0"}});
  h.bid.Item("清单表", a, {{"编号", "A2"}, {"综合单价", "0.001"}});        // not exactly 0
  h.bid.Item("清单表", a, {{"编号", "A3"}});                                // no price at all
  h.bid.Item("清单表", a, {{"编号", "部1"}, {"Mark", "部"}, {"综合单价", "0"}});  // a section row
  // The measure items come after the bill items and their Sort starts again at 1. A price of 0.00
  // counts as zero and is listed as 0.
  h.bid.Item("措施表", a, {{"编号", "C1"}, {"综合单价", "0"}});
  h.bid.Item("措施表", b, {{"编号", "C2"}, {"综合单价", "0.00"}});

  checks::bidfile::CheckZeroUnitPrices(h.Bid(), h.tables.Dj);
  EXPECT_EQ(RowTexts(h.tables.Dj, {"Sort", "工程ID", "工程名称", "取费标准ID", "清单编号", "清单名称", "单位", "工程量",
                                   "综合单价", "记录", "解决方案"}),
            (std::vector<std::string>{
                "1|4|安装|1|B1|管道|m|5|0|分部分项|清单综合单价为零",
                "2|3|土建||A1|挖土|m3|10.5|0|分部分项|清单综合单价为零",
                "1|3|土建||C1||||0|单价措施|清单综合单价为零",
                "2|4|安装||C2||||0|单价措施|清单综合单价为零",
            }));
}

TEST(ZeroUnitPrices, NoZeroPriceLeavesTheTableEmpty) {
  Harness h;
  auto unit = h.bid.Unit(h.bid.Root(), "土建");
  h.bid.Item("清单表", unit, {{"编号", "A1"}, {"综合单价", "12"}});
  checks::bidfile::CheckZeroUnitPrices(h.Bid(), h.tables.Dj);
  EXPECT_EQ(h.tables.Dj.RecordCount(), 0u);
}

const std::vector<std::string> kZhFields = {"工程ID", "工程名称", "编号", "名称", "错误类型", "记录", "解决方案"};
// Starts with a bar because the finding concerns the whole project and its 工程ID is empty.
const std::string kLevelFinding = "|工程项目|工程项目|工程项目|【项目工程不是三级目录】|单项工程汇总|项目目录";

// A file without other gaps: notes, a measure item in its unit.
void AddNotesAndMeasure(fixtures::StagingBuilder& db, std::int64_t unit) {
  // CheckGeneralInfo would otherwise report both gaps and add rows to the expected table. One
  // measure item is enough for the whole project: in the resource test just one of the two units
  // gets one.
  db.Row("编制表", {{"名称", "编制说明"}, {"内容", "说明"}});
  db.Item("措施表", unit, {{"编号", "M1"}});
}

TEST(GeneralInfo, TreeLevelsOtherThanThreeGiveOneFinding) {
  struct Case {
    const char* name;
    int levels;  // 0: an empty tree
    bool finding;
  };
  for (const Case& c : {Case{"empty", 0, true}, Case{"two", 2, true}, Case{"three", 3, false}, Case{"four", 4, true}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.bid.Row("编制表", {{"名称", "编制说明"}, {"内容", "说明"}});
    if (c.levels > 0) {
      // Builds the tree downwards: two levels put the unit directly under the root, three put a
      // single project between them, and four add a row below the unit, written by hand with its
      // LEVEL and PARENT.
      std::int64_t parent = h.bid.Root();
      if (c.levels >= 3) parent = h.bid.Single(parent, "教学楼");
      auto unit = h.bid.Unit(parent, "土建");
      if (c.levels == 4) h.bid.Row("工程项目", {{"LEVEL", "4"}, {"PARENT", std::to_string(unit)}, {"工程名称", "分区"}});
      h.bid.Item("措施表", unit, {{"编号", "M1"}});
    }
    checks::bidfile::CheckGeneralInfo(h.Bid(), h.tables.Zh);
    const auto rows = RowTexts(h.tables.Zh, kZhFields);
    // Looks at the first row alone, because the empty tree also has no measure item and gives a
    // second finding. The emptiness test must come first, as a tree of three levels may leave no
    // row to index.
    const bool has_level_finding = !rows.empty() && rows[0] == kLevelFinding;
    EXPECT_EQ(has_level_finding, c.finding);
  }
}

TEST(GeneralInfo, NotesMissingOrEmptyGiveAFindingButBlanksDoNot) {
  struct Case {
    const char* name;
    bool has_row;
    const char* text;  // null: no 内容
    bool finding;
  };
  for (const Case& c : {Case{"missing row", false, nullptr, true}, Case{"no text", true, nullptr, true},
                        Case{"empty", true, "", true}, Case{"one blank", true, " ", false}}) {
    SCOPED_TRACE(c.name);
    Harness h;
    auto unit = h.bid.Unit(h.bid.Single(h.bid.Root(), "教学楼"), "土建");
    h.bid.Item("措施表", unit, {{"编号", "M1"}});
    // Null and empty text differ: null writes the row without a 内容 field, an empty string writes
    // the field with nothing in it. Both must give the finding, while one blank counts as content.
    if (c.has_row && c.text) h.bid.Row("编制表", {{"名称", "编制说明"}, {"内容", c.text}});
    if (c.has_row && !c.text) h.bid.Row("编制表", {{"名称", "编制说明"}});
    checks::bidfile::CheckGeneralInfo(h.Bid(), h.tables.Zh);
    const auto rows = RowTexts(h.tables.Zh, kZhFields);
    if (c.finding)
      EXPECT_EQ(rows, (std::vector<std::string>{
                          "|工程项目|编制说明||【编制说明内容为空，可能会影响上传】|编制表|编制表"}));
    else
      EXPECT_TRUE(rows.empty());
  }
}

TEST(GeneralInfo, NoMeasureItemNamesTheFirstUnitOrTheWholeProject) {
  Harness h;
  auto single = h.bid.Single(h.bid.Root(), "教学楼");
  h.bid.Row("编制表", {{"名称", "编制说明"}, {"内容", "说明"}});
  // Created before 安装, so this is the unit the finding has to name, although neither unit has a
  // measure item.
  auto first = h.bid.Unit(single, "土建");
  h.bid.Unit(single, "安装");
  h.bid.Item("措施表", first, {{"编号", "部1"}, {"Mark", "部"}});  // not an item
  checks::bidfile::CheckGeneralInfo(h.Bid(), h.tables.Zh);
  EXPECT_EQ(RowTexts(h.tables.Zh, kZhFields),
            (std::vector<std::string>{std::to_string(first) +
                                      "|土建|单价措施||【整个项目无单价措施，可能会影响上传】|单价措施|单价措施清单"}));

  // Without a tree there is no unit to name: the id stays empty and the name falls back to 工程项目.
  Harness no_unit;
  no_unit.bid.Row("编制表", {{"名称", "编制说明"}, {"内容", "说明"}});
  checks::bidfile::CheckGeneralInfo(no_unit.Bid(), no_unit.tables.Zh);
  const auto rows = RowTexts(no_unit.tables.Zh, kZhFields);
  ASSERT_EQ(rows.size(), 2u);  // the level finding comes first
  EXPECT_EQ(rows[1], "|工程项目|单价措施||【整个项目无单价措施，可能会影响上传】|单价措施|单价措施清单");
}

TEST(GeneralInfo, ResourcesWithoutCodeAndContractorMaterialsWithoutQuantity) {
  Harness h;
  auto single = h.bid.Single(h.bid.Root(), "教学楼");
  auto a = h.bid.Unit(single, "土建");
  auto b = h.bid.Unit(single, "安装");
  AddNotesAndMeasure(h.bid, a);
  // Added for the second unit first, so the expected list shows that findings follow the order of
  // the rows. An empty code and an absent one are both reported.
  h.bid.Row("工料机", {{"工程ID", std::to_string(b)}, {"编号", ""}, {"名称", "水泥"}});
  h.bid.Row("工料机", {{"工程ID", std::to_string(a)}, {"编号", " "}, {"名称", "砂"}});  // a blank is a code
  h.bid.Row("工料机", {{"工程ID", std::to_string(a)}, {"名称", "石子"}});               // no code at all
  h.bid.Row("工料机", {{"工程ID", std::to_string(a)}, {"编号", "R1"}, {"名称", "钢筋"}});
  // A quantity of 0 and an absent one are both reported, and 0.5 is not. These findings come after
  // those of the resources.
  h.bid.Row("承包人材料_信息差额", {{"工程ID", std::to_string(a)}, {"编码", "C1"}, {"名称", "钢材"}, {"数量", "0"}});
  h.bid.Row("承包人材料_信息差额", {{"工程ID", std::to_string(a)}, {"编码", "C2"}, {"名称", "水泥"}});
  h.bid.Row("承包人材料_信息差额", {{"工程ID", std::to_string(b)}, {"编码", "C3"}, {"名称", "木材"}, {"数量", "0.5"}});
  checks::bidfile::CheckGeneralInfo(h.Bid(), h.tables.Zh);
  const std::string ida = std::to_string(a), idb = std::to_string(b);
  EXPECT_EQ(RowTexts(h.tables.Zh, kZhFields),
            (std::vector<std::string>{
                idb + "|安装||水泥|【材料编号为空，清单工料机分析表可能会错乱】|工料机|工料机",
                ida + "|土建||石子|【材料编号为空，清单工料机分析表可能会错乱】|工料机|工料机",
                ida + "|土建|C1|钢材|【承包人主要材料数量为0】|承包人材料_信息差额|承包人材料_信息差额",
                ida + "|土建|C2|水泥|【承包人主要材料数量为0】|承包人材料_信息差额|承包人材料_信息差额",
            }));
}

}  // namespace
