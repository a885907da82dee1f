// The five-unification run: its gates, and the bill-item comparison.
#include <gtest/gtest.h>

#include "common/material_memo.h"
#include "common/wait_message.h"
#include "common/text_helpers.h"
#include "checks/compare/five_unified.h"
#include "precheck_harness.h"

namespace {

using prechecktest::Harness;
using prechecktest::RowTexts;

// Builds the text expected in the 招标数据 column. The fields are joined by FieldSeparator, while the
// expected rows below put "|" between columns, so the two levels must not be mixed.
std::string Line(const std::vector<std::string>& fields) { return JoinText(fields, FieldSeparator); }
std::string Id(std::int64_t id) { return std::to_string(id); }

// Sums the row counts of the four finding tables, so false means that no comparison reported
// anything.
bool AnyFinding(const checks::compare::ResultTables& t) {
  return t.FbW.RecordCount() + t.CsW.RecordCount() + t.QtW.RecordCount() + t.QfW.RecordCount() > 0;
}

TEST(FiveUnifiedRun, ThePathAfterItsFirstDotDecidesWhetherTheTenderIsCompared) {
  struct Case {
    const char* path;
    bool compared;
  };
  // Letter case and a trailing blank do not matter. In "/d/gxtb/bid.XML" the text after the first
  // dot is "XML", so the folder name does not count; "/d/GXTB" has no dot and is still compared.
  for (const Case& c : {Case{"/d/bid.GXTB", true}, Case{"/d/bid.gxtb ", true}, Case{"/d/bid.XML", false},
                        Case{"/d/a.gxtb/bid.XML", true},  // the text after the first "." holds it
                        Case{"/d/gxtb/bid.XML", false}, Case{"/d/GXTB", true}, Case{"", false}}) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(checks::compare::ComparesWithTender(c.path), c.compared);
  }
}

TEST(FiveUnifiedRun, GatesStopTheRunWithTheirMessages) {
  struct Case {
    const char* name;
    const char* path;
    bool tender_loaded;
    const char* tender_number;
    const char* bid_number;
    // The messages expected in order; an empty list means the run stops silently.
    std::vector<std::string> messages;
  };
  // Each case isolates one gate. The first has different project numbers yet expects no message,
  // so the path must stop the run before the numbers are compared. The second has equal numbers,
  // which leaves the missing tender as the only reason to stop. The last two show that numbers are
  // compared exactly, by letter case and trailing blank.
  const Case cases[] = {
      {"a tender file named as bid", "/d/a.gxzb.GXTB", true, "1", "2", {}},
      {"no tender", "/d/bid.GXTB", false, "1", "1", {"五统一检查需要导入招标文件！"}},
      {"case differs", "/d/bid.GXTB", true, "GX-01", "gx-01",
       {"招标文件项目编号=GX-01\n\r投标文件项目编号=gx-01\n\r请检查两个文件是否同一个项目！"}},
      {"trailing blank", "/d/bid.GXTB", true, "GX-01", "GX-01 ",
       {"招标文件项目编号=GX-01\n\r投标文件项目编号=GX-01 \n\r请检查两个文件是否同一个项目！"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h;
    h.tender.Info("项目编号", c.tender_number);
    h.bid.Info("项目编号", c.bid_number);
    // An item only the bid has: any comparison that ran would report it.
    h.bid.Item("清单表", h.bid.Unit(h.bid.Root(), "土建"), {{"编号", "1"}, {"取费标准ID", "1"}});
    // A connection that was never opened takes the tender's place when none is loaded.
    platform::db::Connection closed;
    checks::compare::RunFiveUnifiedChecks(c.path, h.Bid(), c.tender_loaded ? h.Tender() : closed, h.tables);
    EXPECT_EQ(h.ui.Messages(), c.messages);
    EXPECT_FALSE(AnyFinding(h.tables));
  }
}

TEST(FiveUnifiedRun, IdenticalFilesWithoutProjectNumbersGiveNoFinding) {
  Harness h;
  // Both databases get the same rows, at least one for each comparison to read. Neither gets a
  // 项目编号, so the number gate must treat two absent numbers as equal.
  for (fixtures::StagingBuilder* db : {&h.tender, &h.bid}) {
    auto unit = db->Unit(db->Single(db->Root(), "教学楼"), "土建");
    db->Row("取费标准", {{"工程ID", Id(unit)}, {"取费标准ID", "1"}, {"取费标准名称", "建筑"}});
    db->Item("清单表", unit, {{"编号", "1"}, {"名称", "挖土"}, {"单位", "m3"}, {"工程量", "10"}, {"取费标准ID", "1"}});
    db->Item("措施表", unit, {{"编号", "2"}, {"名称", "脚手架"}, {"工程量", "1"}, {"取费标准ID", "1"}});
    db->Row("其他项目", {{"工程ID", Id(unit)}, {"取费标准ID", "1"}, {"序号", "1"}, {"名称", "暂列金额"},
                        {"合价", "100"}, {"费用类别", "1"}});
    db->Row("甲方指定暂估价材料", {{"工程ID", Id(unit)}, {"编码", "C1"}, {"名称", "钢材"}, {"单价", "35"}});
    db->Row("计日工", {{"工程ID", Id(unit)}, {"取费标准ID", "1"}, {"编码", "R1"}, {"工程量", "2"}, {"费用类别", "1"}});
    db->Row("费用汇总", {{"工程ID", Id(unit)}, {"取费标准ID", "1"}, {"费用类别", "9"}, {"费率", "3"}});
    db->Row("其他措施", {{"工程ID", Id(unit)}, {"取费标准ID", "1"}, {"序号", "1"}, {"费率", "1.5"}, {"费用类别", "2"}});
  }
  checks::compare::RunFiveUnifiedChecks("/d/bid.gxtb", h.Bid(), h.Tender(), h.tables);
  EXPECT_TRUE(h.ui.Messages().empty());
  // No finding alone would also fit a run stopped by a gate; the six wait texts below prove that
  // the comparisons ran.
  EXPECT_FALSE(AnyFinding(h.tables));
  // One wait window per comparison.
  EXPECT_EQ(h.ui.statuses(),
            (std::vector<std::string>{"正在检查清单项目...请稍候...", "正在检查清单项目...请稍候...",
                                      "正在检查其他项目...请稍候...", "正在检查其他项目...请稍候...",
                                      "正在检查其他项目...请稍候...", "正在检查取费...请稍候..."}));
  // The shared wait window pointer must be cleared once the run is over.
  EXPECT_EQ(PubMessage, nullptr);
}

// The column order of the expected row texts; a change here means changing each expected string in
// the next test.
const std::vector<std::string> kItemFields = {"工程ID", "工程名称", "取费标准ID", "清单编号", "清单名称", "单位", "工程量",
                                              "错误类型", "错误项", "正确项", "招标数据", "记录", "解决方案"};

// Each item code sets up one outcome, and the rows must come out pass by pass: differences,
// missing items, extra items, then duplicates.
TEST(BillItemComparison, FindingsOfEachPassInOrder) {
  Harness h;
  auto& t = h.tender;
  auto& b = h.bid;
  auto tu = t.Unit(t.Single(t.Root(), "教学楼"), "土建");
  auto tv = t.Unit(t.Single(t.Root(), "宿舍楼"), "安装");
  auto broot = b.Root();
  auto bu = b.Unit(b.Single(broot, "教学楼"), "土建");
  auto bv = b.Unit(b.Single(broot, "宿舍楼"), "安装");
  auto bu2 = b.Unit(b.Single(broot, "食堂"), "土建");  // a second unit of the same name
  const auto item = [](fixtures::StagingBuilder& db, std::int64_t unit, const char* code, const char* name,
                       const char* measure, const char* quantity) {
    db.Item("清单表", unit, {{"编号", code}, {"名称", name}, {"单位", measure}, {"工程量", quantity}, {"取费标准ID", "1"}});
  };
  item(t, tu, "001", "挖土", "m3", "10");
  item(t, tu, "002", "回填", "m3", "10");
  // 12.50 here and 12.5 in the bid are the same number, so 003 gives no finding.
  item(t, tu, "003", "垫层", "m3", "12.50");
  item(t, tu, "004", "模板", "m2", "3");
  // The bid holds 005 under 安装 instead of 土建, which yields two findings: missing in one unit and
  // extra in the other.
  item(t, tu, "005", "钢筋", "t", "1");
  item(t, tu, "008", "砌墙", "m3", "4");
  item(t, tv, "011", "管道", "m", "7");
  item(t, tu, "013", "楼梯", "m2", "1");
  t.Item("清单表", tu, {{"编号", "006"}, {"取费标准ID", "0"}});      // ignored
  t.Item("清单表", tu, {{"编号", "部"}, {"Mark", "部"}, {"取费标准ID", "1"}});  // no item

  // Off by 0.00011, just beyond the tolerance of 0.0001, so the quantity is reported.
  item(b, bu, "001", "挖土", "m3", "10.00011");
  // The quantity is off by exactly 0.0001 and passes, but the trailing blank in the name and the
  // capital M each give their own finding.
  item(b, bu, "002", "回填 ", "M3", "10.0001");
  item(b, bu, "003", "垫层", "m3", "12.5");
  item(b, bv, "005", "钢筋", "t", "1");  // moved to another unit
  item(b, bu, "008", "砌墙", "m3", "4");
  // This row and the next differ from the tender in name and quantity, yet a repeated code is
  // reported only as a duplicate.
  item(b, bu, "008", "砌墙二", "m3", "5");
  item(b, bu, "008", "砌墙三", "m3", "6");
  item(b, bu, "007", "油漆", "m2", "2");  // extra
  b.Item("清单表", bu, {{"编号", "009"}, {"取费标准ID", ""}});  // ignored
  b.Item("清单表", bu, {{"编号", "010"}});                      // no fee standard: ignored
  b.Item("清单表", bu, {{"编号", "012"}, {"取费标准ID", "0"}});  // ignored
  item(b, bu2, "013", "楼梯", "m2", "1");  // in the second unit named 土建: matches the tender's
  item(b, bv, "011", "管道", "m", "7");

  checks::compare::CompareBoqItems(h.Bid(), h.Tender(), "清单表", h.tables.FbW);
  // The tender row as a finding quotes it, with the fee standard 1 and the record name 分部分项 that
  // the items here share.
  const auto line = [&](std::int64_t unit, const char* name, const char* code, const char* item_name,
                        const char* measure, const char* quantity) {
    return Line({Id(unit), name, code, item_name, measure, quantity, "1", "分部分项"});
  };
  // Findings on bid rows carry the bid's unit id; a missing item has no bid row, so its expected
  // text uses the tender's unit.
  const std::string u = Id(bu), v = Id(bv);
  std::vector<std::string> rows = RowTexts(h.tables.FbW, kItemFields);
  // One quantity, one name, one unit, two missing, two extra and one duplicate make eight. This
  // must be an ASSERT, because pop_back and MoveTo(7) below rely on those rows.
  ASSERT_EQ(rows.size(), 8u);
  rows.pop_back();  // the duplicate, whose columns come from any of its rows: checked below
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                u + "|土建|1|001|挖土|m3|10.00011|【数量错误】|10.00011|10|" + line(tu, "土建", "001", "挖土", "m3", "10") +
                    "|分部分项|五统一工程量错误",
                u + "|土建|1|002|回填 |M3|10.0001|【名称错误】|回填 |回填|" + line(tu, "土建", "002", "回填", "m3", "10") +
                    "|分部分项|五统一名称错误",
                u + "|土建|1|002|回填 |M3|10.0001|【单位错误】|M3|m3|" + line(tu, "土建", "002", "回填", "m3", "10") +
                    "|分部分项|五统一单位错误",
                Id(tu) + "|土建|1|004|模板|m2|3|【投标文件缺项】||004|" + line(tu, "土建", "004", "模板", "m2", "3") +
                    "|分部分项|五统一缺项",
                Id(tu) + "|土建|1|005|钢筋|t|1|【投标文件缺项】||005|" + line(tu, "土建", "005", "钢筋", "t", "1") +
                    "|分部分项|五统一缺项",
                v + "|安装|1|005|钢筋|t|1|【投标文件多项】|005|||分部分项|五统一多项",
                u + "|土建|1|007|油漆|m2|2|【投标文件多项】|007|||分部分项|五统一多项",
            }));
  // The code held three times in one unit: one finding, after all others.
  platform::forms::MemTable& fbw = h.tables.FbW;
  // Positions count from zero, so 7 is the eighth and last row.
  fbw.MoveTo(7);
  EXPECT_EQ(fbw.FieldText("错误类型"), "【重复项目】");
  EXPECT_EQ(fbw.FieldText("清单编号"), "008");
  EXPECT_EQ(fbw.FieldText("工程ID"), u);
  // A duplicate concerns the bid alone, so no tender row is quoted although the tender has 008
  // too.
  EXPECT_EQ(fbw.FieldText("招标数据"), "");
  EXPECT_EQ(fbw.FieldText("解决方案"), "五统一重复项目");
}

// Quantities differ beyond 0.0001 at every magnitude, and a finding shows the bid's stored number
// and the tender's in one number form.
TEST(BillItemComparison, QuantitiesWithinTheToleranceAndInOneNumberForm) {
  struct Case {
    const char* tender;
    const char* bid;
    const char* finding;  // 工程量|错误项|正确项, or empty for no finding
  };
  // At 100000000 a plain double subtraction fails: 100000000.0001 is stored about 0.0001000017
  // above it, which would wrongly exceed the tolerance. 0.0002 against 0.00001 differs by 0.00019
  // and is reported, so small values get no wider margin.
  const Case cases[] = {
      {"10", "10.0001", ""},
      {"3", "3.0001", ""},
      {"100000000", "100000000.0001", ""},
      {"100000000", "100000000.00015", "100000000.00015|100000000.00015|100000000"},
      {"1E15", "1000000000000001", "1000000000000001|1000000000000001|1E15"},  // the bid's text as stored
      {"0.0002", "0.00001", "0.00001|0.00001|0.0002"},
      {"0.00005", "0.0002", "0.0002|0.0002|0.00005"},
      {"2E20", "1E20", "1E20|1E20|2E20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tender) + " against " + c.bid);
    // A new harness for each case keeps findings from piling up across cases.
    Harness h;
    for (fixtures::StagingBuilder* db : {&h.tender, &h.bid}) {
      auto unit = db->Unit(db->Single(db->Root(), "教学楼"), "土建");
      db->Item("清单表", unit,
               {{"编号", "001"},
                {"名称", "挖土"},
                {"单位", "m3"},
                {"工程量", db == &h.tender ? c.tender : c.bid},
                {"取费标准ID", "1"}});
    }
    checks::compare::CompareBoqItems(h.Bid(), h.Tender(), "清单表", h.tables.FbW);
    const std::vector<std::string> rows = RowTexts(h.tables.FbW, {"工程量", "错误项", "正确项"});
    // An empty finding text expects no row at all; otherwise exactly one row is allowed, so a
    // stray name or unit finding would fail too.
    EXPECT_EQ(rows, c.finding[0] ? std::vector<std::string>{c.finding} : std::vector<std::string>{});
  }
}

}  // namespace
