#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bidform/bid_window.h"
#include "fixtures/memo_text.h"
#include "fixtures/unit_import.h"
#include "platform/db/data_set.h"
#include "platform/shared_folders/paths.h"

namespace {

using fixtures::MemoFields;

// A bill table holding one row of the given Mark with 材料 "old", positioned on it as the caller
// leaves it after posting; 工料机 lists 钢筋 as 主材 supplied by the employer.
class AnalysisTarget {
 public:
  explicit AnalysisTarget(const std::string& mark = "项", bool host_is_v17 = true)
      : unit(BidFormMode::ImportControlPrice, host_is_v17) {
    unit.import().SqConDw.execute(
        R"(INSERT INTO "工料机" ("Sort", "编号", "名称", "Mark", "供应方") VALUES (1, 'R001', '钢筋', '主材', '甲供'))");
    target.open_table(unit.import().SqConDw, "清单表", "Sort");
    target.append();
    target.field("Sort").set_text("1");
    target.field("Mark").set_text(mark);
    target.field("材料").set_text("old");
    target.post();
  }

  std::string Import(const std::string& xml) {
    platform::xml::Node analysis = xml.empty() ? platform::xml::Node() : unit.Parse(xml);
    bidform::ImportItemAnalysis(unit.import(), target, unit.unit_dir(), "清单表", analysis);
    return unit.Rows("清单表", {"材料"})[0][0];
  }

  fixtures::UnitImport unit;
  platform::db::DataSet target;
};

TEST(ItemAnalysis, EachAnalysisRowBecomesALineWithItsKindAndSupplier) {
  AnalysisTarget item;
  std::string memo = item.Import(R"(<工料机分析表>
      <工料机分析明细 工料机编码="R001" 工料机名称="钢筋 Φ10" 单位="t" 单价="4200" 数量="1.02"/>
      <工料机分析明细 工料机编码="X1" 工料机名称="人工费及机械费调整" 单位="元" 单价="1" 数量="3"/>
      <工料机分析明细 工料机编码="X2" 工料机名称="材料费" 单位="元" 单价="1" 数量="4"/>
      <工料机分析明细 工料机编码="X3" 工料机名称="水" 单位="m3" 单价="5" 数量="0.5"/>
      <工料机分析明细 工料机编码="" 工料机名称="人工费" 单位="元" 单价="2" 数量="1"/>
    </工料机分析表>)");

  EXPECT_EQ(memo, MemoFields({"", "R001", "钢筋 Φ10", "t", "4200", "4200", "", "1.02", "", "甲供", "主材"}) +
                      "\r\n" +
                      // Not in 工料机: the kind comes from the name, the last fee named winning.
                      MemoFields({"", "X1", "人工费及机械费调整", "元", "1", "1", "", "3", "", "", "机械"}) +
                      "\r\n" + MemoFields({"", "X2", "材料费", "元", "1", "1", "", "4", "", "", "材料"}) +
                      "\r\n" + MemoFields({"", "X3", "水", "m3", "5", "5", "", "0.5", "", "", ""}) + "\r\n" +
                      // No code: a fee, whatever its name.
                      MemoFields({"", "", "人工费", "元", "2", "2", "", "1", "", "", "费用"}) + "\r\n");
}

TEST(ItemAnalysis, WritesNothingWithoutAnAnalysisOrOnARowThatIsNoItem) {
  struct Case {
    const char* mark;
    const char* xml;
    const char* memo;
  } cases[] = {
      {"项", "", "old"},
      {"定额",
       "<工料机分析表><工料机分析明细 工料机编码=\"R001\" 工料机名称=\"钢筋\" 单位=\"t\" 单价=\"1\" "
       "数量=\"1\"/>"
       "</工料机分析表>",
       "old"},
      {"项", "<工料机分析表/>", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.mark) + " " + c.xml);
    AnalysisTarget item(c.mark);
    EXPECT_EQ(item.Import(c.xml), c.memo);
  }
}

TEST(ItemAnalysis, LinesHaveTenFieldsUnlessTheHostIsV17OrItsSettingsNameV16) {
  struct Case {
    bool host_is_v17;
    bool ini_says_v16;
    const char* line;
  } cases[] = {
      {false, false, "\uE02FR001\uE02F钢筋\uE02Ft\uE02F1\uE02F1\uE02F2\uE02F\uE02F甲供\uE02F主材\r\n"},
      {true, false, "\uE02FR001\uE02F钢筋\uE02Ft\uE02F1\uE02F1\uE02F\uE02F2\uE02F\uE02F甲供\uE02F主材\r\n"},
      {false, true, "\uE02FR001\uE02F钢筋\uE02Ft\uE02F1\uE02F1\uE02F\uE02F2\uE02F\uE02F甲供\uE02F主材\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "V17 " << c.host_is_v17 << " V16 " << c.ini_says_v16);
    AnalysisTarget item("项", c.host_is_v17);
    item.unit.import().ini_says_v16 = c.ini_says_v16;
    EXPECT_EQ(
        item.Import(
            "<工料机分析表><工料机分析明细 工料机编码=\"R001\" 工料机名称=\"钢筋\" 单位=\"t\" 单价=\"1\""
            " 数量=\"2\"/></工料机分析表>"),
        c.line);
  }
}

TEST(ItemAnalysis, TheNextUnitIsLookedUpInItsOwn工料机) {
  AnalysisTarget item;
  const std::string xml =
      R"(<工料机分析表><工料机分析明细 工料机编码="R001" 工料机名称="钢筋" 单位="t" 单价="1")"
      R"( 数量="1"/></工料机分析表>)";
  EXPECT_NE(item.Import(xml).find("甲供\uE02F主材"), std::string::npos);

  // The unit import makes the next unit's work database and fills its 工料机 before its sections run.
  const std::string next_unit = item.unit.project_dir() + "\\42";
  ASSERT_TRUE(platform::MakeDirectories(next_unit));
  bidform::EnsureWorkTables(item.unit.import(), next_unit + "\\工程库.DB");
  item.unit.import().SqConDw.execute(
      R"(INSERT INTO "工料机" ("Sort", "编号", "名称", "Mark", "供应方") VALUES (1, 'R001', '钢筋', '设备', '乙供'))");
  item.target.open_table(item.unit.import().SqConDw, "清单表", "Sort");
  item.target.append();
  item.target.field("Mark").set_text("项");
  item.target.post();
  bidform::ImportItemAnalysis(item.unit.import(), item.target, next_unit, "清单表", item.unit.Parse(xml));
  EXPECT_NE(item.target.field("材料").as_text().find("乙供\uE02F设备"), std::string::npos);
}

}  // namespace
