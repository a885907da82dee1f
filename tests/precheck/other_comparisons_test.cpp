// The comparisons written to the other-item tab: other items, provisional materials and day work.
#include <gtest/gtest.h>

#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "checks/compare/five_unified.h"
#include "precheck_harness.h"

namespace {

using prechecktest::Harness;
using prechecktest::RowTexts;

// Builds a bid and a tender staging database row by row, runs one of three comparisons on them and
// checks the findings it leaves in the QtW result table. The small inserters put in the rows;
// h.Bid() and h.Tender() then open read-only connections, so the rows have to be in before those
// calls. RowTexts reads the table back as one string per finding, in the field order of kQtFields.
// Findings are compared in table order, except that a duplicate comes last and is popped first,
// because any of its rows may represent it.
std::string Line(const std::vector<std::string>& fields) { return JoinText(fields, FieldSeparator); }
std::string Id(std::int64_t id) { return std::to_string(id); }

// The first eight fields describe the row a finding is about, which is the tender's row when the
// bid lacks the item. 招标数据 holds a whole tender row joined by FieldSeparator, so it sits as one
// field inside the "|" string.
const std::vector<std::string> kQtFields = {"工程ID", "工程名称", "取费标准ID", "费用类别", "序号", "名称", "单位", "合价",
                                            "错误类型", "错误项", "正确项", "招标数据", "记录", "解决方案"};

// One unit named 土建 in each file.
struct Units {
  // The ids come from two separate databases, so a row has to be inserted under the id that its
  // own database gave.
  explicit Units(Harness& h)
      : tender(h.tender.Unit(h.tender.Single(h.tender.Root(), "教学楼"), "土建")),
        bid(h.bid.Unit(h.bid.Single(h.bid.Root(), "教学楼"), "土建")) {}
  std::int64_t tender;
  std::int64_t bid;
};

// The amount is passed as text so that a test can leave it empty or give more decimals than are
// usual. The measure is fixed, so no finding here can come from it.
void OtherRow(fixtures::StagingBuilder& db, std::int64_t unit, const char* fee, const char* category, const char* code,
              const char* name, const char* amount) {
  db.Row("其他项目", {{"工程ID", Id(unit)}, {"取费标准ID", fee}, {"费用类别", category}, {"序号", code}, {"名称", name},
                     {"单位", "项"}, {"合价", amount}});
}

// Findings come in the order amount errors, missing tender rows, extra bid rows, duplicates.
// Categories 2 and 6 are matched by name as well, while the category 1 row is compared by amount
// even under another name.
TEST(OtherItemComparison, AmountRowsThenNamedRowsBothWaysThenDuplicates) {
  Harness h;
  Units u(h);
  const std::string t = Id(u.tender), b = Id(u.bid);
  OtherRow(h.tender, u.tender, "1", "1", "1", "暂列金额", "100");
  OtherRow(h.tender, u.tender, "1", "5", "5", "暂估价", "50");  // the bid has no row of code 5: nothing
  OtherRow(h.tender, u.tender, "1", "2", "2", "专业工程", "300");
  OtherRow(h.tender, u.tender, "1", "2", "3", "总承包服务费", "20");
  // The bid has 签证 only under fee standard 2, so the pair gives two findings: this row is missing
  // and the bid's row is extra.
  OtherRow(h.tender, u.tender, "1", "6", "4", "签证", "5");
  // An empty amount stays empty in the finding's own 合价 field but appears as 0 in the joined
  // tender data.
  OtherRow(h.tender, u.tender, "1", "2", "6", "索赔", "");
  OtherRow(h.tender, u.tender, "0", "2", "7", "不比较", "1");  // no fee standard: ignored

  // 100.0002 against 100 differs by 0.0002 and is reported, while 300.00005 against 300 below
  // gives no finding.
  OtherRow(h.bid, u.bid, "1", "1", "1", "暂列", "100.0002");  // matched whatever its name
  OtherRow(h.bid, u.bid, "1", "1", "1", "暂列金额", "100");   // a second match is not compared
  OtherRow(h.bid, u.bid, "1", "2", "2", "专业工程", "300.00005");
  // Names are compared with their blanks, so this one counts as extra and the tender's 总承包服务费 as
  // missing.
  OtherRow(h.bid, u.bid, "1", "2", "3", "总承包服务费 ", "20");  // a trailing blank
  OtherRow(h.bid, u.bid, "2", "6", "4", "签证", "5");           // under another fee standard
  // This row shares code 5 with the tender's category 5 row, yet the amounts 1 and 50 are not
  // compared. It counts as extra and also makes 专业工程 a duplicate, since names are counted across
  // categories 2 and 6.
  OtherRow(h.bid, u.bid, "1", "6", "5", "专业工程", "1");        // the same name again, code 6

  checks::compare::CompareOtherItems(h.Bid(), h.Tender(), h.tables.QtW);
  const auto line = [&](const char* fee, const char* category, const char* code, const char* name,
                        const char* amount) {
    return Line({t, "土建", code, name, "项", amount, fee, category, "其他项目"});
  };
  std::vector<std::string> rows = RowTexts(h.tables.QtW, kQtFields);
  // One amount error, three missing, three extra and one duplicate make eight. The assertion also
  // keeps back() from being called on an empty vector.
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_NE(rows.back().find("|【重复项目】|专业工程|||其他项目|其他项目重复项目"), std::string::npos);
  rows.pop_back();  // the duplicate, from any of its rows
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                b + "|土建|1|1|1|暂列|项|100.0002|【金额错误】|100.0002|100|" + line("1", "1", "1", "暂列金额", "100") +
                    "|其他项目|其他项目金额错误",
                t + "|土建|1|2|3|总承包服务费|项|20|【投标文件缺项】||总承包服务费|" +
                    line("1", "2", "3", "总承包服务费", "20") + "|其他项目|其他项目缺项",
                t + "|土建|1|6|4|签证|项|5|【投标文件缺项】||签证|" + line("1", "6", "4", "签证", "5") +
                    "|其他项目|其他项目缺项",
                t + "|土建|1|2|6|索赔|项||【投标文件缺项】||索赔|" + line("1", "2", "6", "索赔", "0") +
                    "|其他项目|其他项目缺项",
                b + "|土建|1|2|3|总承包服务费 |项|20|【投标文件多项】|总承包服务费 |||其他项目|其他项目多项",
                b + "|土建|2|6|4|签证|项|5|【投标文件多项】|签证|||其他项目|其他项目多项",
                b + "|土建|1|6|5|专业工程|项|1|【投标文件多项】|专业工程|||其他项目|其他项目多项",
            }));
}

TEST(OtherItemComparison, OneDuplicateFindingPerNameInAUnit) {
  Harness h;
  Units u(h);
  // The three rows differ in fee standard, category or code, and still make one duplicate finding,
  // because only the name counts within a unit.
  OtherRow(h.bid, u.bid, "1", "2", "1", "专业工程", "1");
  OtherRow(h.bid, u.bid, "2", "6", "2", "专业工程", "2");
  OtherRow(h.bid, u.bid, "1", "2", "3", "专业工程", "3");
  OtherRow(h.bid, u.bid, "1", "1", "4", "暂列金额", "3");  // amount rows are never duplicates
  OtherRow(h.bid, u.bid, "1", "1", "5", "暂列金额", "3");
  checks::compare::CompareOtherItems(h.Bid(), h.Tender(), h.tables.QtW);
  std::vector<std::string> duplicates;
  // The tender has no other items here, so the table can also hold findings of other kinds; only
  // the duplicates are kept.
  for (const std::string& row : RowTexts(h.tables.QtW, {"错误类型", "错误项", "解决方案"}))
    if (row.starts_with("【重复项目】")) duplicates.push_back(row);
  EXPECT_EQ(duplicates, (std::vector<std::string>{"【重复项目】|专业工程|其他项目重复项目"}));
}

void Material(fixtures::StagingBuilder& db, std::int64_t unit, const char* code, const char* name, const char* measure,
              const char* price) {
  db.Row("甲方指定暂估价材料",
         {{"工程ID", Id(unit)}, {"编码", code}, {"名称", name}, {"单位", measure}, {"单价", price}});
}

// A name is looked up over all units of the tender, so neither the unit nor the code has to agree.
// Findings on matched rows come first, then missing, extra and duplicate materials.
TEST(ProvisionalMaterialComparison, MatchedByNameAcrossTheProject) {
  Harness h;
  Units u(h);
  auto other_tender_unit = h.tender.Unit(1, "安装");
  auto other_bid_unit = h.bid.Unit(1, "安装");
  const std::string t = Id(u.tender), b = Id(u.bid);
  Material(h.tender, u.tender, "C1", "钢材", "t", "35");
  Material(h.tender, u.tender, "C2", "水泥", "t", "400");
  Material(h.tender, u.tender, "C3", "木材", "m3", "50");
  // The bid's 50 equals the first 木材 price but is reported against 60: the row inserted later is
  // the one compared. The repeated name in the tender gives no duplicate finding.
  Material(h.tender, other_tender_unit, "C4", "木材", "m3", "60");  // the same name at another price
  // The price is shown as a number, so 35.50 reads 35.5 in the finding.
  Material(h.tender, u.tender, "C5", "砂", "m3", "35.50");
  // An empty tender price matches the bid's 0 without a finding.
  Material(h.tender, u.tender, "C6", "石灰", "t", "");

  Material(h.bid, u.bid, "C1", "钢材", "t", "35.00011");
  // 400.0001 is within the tolerance of 400, so only the measure, kg against t, is reported.
  Material(h.bid, other_bid_unit, "X2", "水泥", "kg", "400.0001");  // another unit and code, another measure
  Material(h.bid, u.bid, "C3", "木材", "m3", "50");
  Material(h.bid, u.bid, "C6", "石灰", "t", "0");
  Material(h.bid, u.bid, "C7", "石子", "m3", "1");
  Material(h.bid, u.bid, "C8", "石子", "m3", "2");

  checks::compare::CompareProvisionalMaterials(h.Bid(), h.Tender(), h.tables.QtW);
  // The unit is a parameter because the matched tender row may belong to either unit. Materials
  // have no fee standard or category, hence the two empty fields.
  const auto line = [&](std::int64_t unit, const char* unit_name, const char* code, const char* name,
                        const char* measure, const char* price) {
    return Line({Id(unit), unit_name, code, name, measure, price, "", "", "甲方指定暂估价材料"});
  };
  std::vector<std::string> rows = RowTexts(h.tables.QtW, kQtFields);
  ASSERT_EQ(rows.size(), 7u);
  // Only the start of the code is checked, since the duplicate may show C7 or C8.
  EXPECT_TRUE(rows[6].starts_with(b + "|土建|||C"));
  EXPECT_NE(rows[6].find("|石子|m3|"), std::string::npos);
  EXPECT_TRUE(rows[6].ends_with("|【重复项目】|石子|||甲方指定暂估价材料|暂估材料重复项目"));
  rows.pop_back();  // the duplicate, from either of its rows
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                b + "|土建|||C1|钢材|t|35.00011|【单价错误】|35.00011|35|" + line(u.tender, "土建", "C1", "钢材", "t", "35") +
                    "|甲方指定暂估价材料|暂估材料单价错误",
                Id(other_bid_unit) + "|安装|||X2|水泥|kg|400.0001|【单位错误】|kg|t|" +
                    line(u.tender, "土建", "C2", "水泥", "t", "400") + "|甲方指定暂估价材料|暂估材料单位错误",
                b + "|土建|||C3|木材|m3|50|【单价错误】|50|60|" + line(other_tender_unit, "安装", "C4", "木材", "m3", "60") +
                    "|甲方指定暂估价材料|暂估材料单价错误",
                t + "|土建|||C5|砂|m3|35.5|【投标文件缺项】||砂|" + line(u.tender, "土建", "C5", "砂", "m3", "35.5") +
                    "|甲方指定暂估价材料|暂估材料缺项",
                b + "|土建|||C7|石子|m3|1|【投标文件多项】|石子|||甲方指定暂估价材料|暂估材料多项",
                b + "|土建|||C8|石子|m3|2|【投标文件多项】|石子|||甲方指定暂估价材料|暂估材料多项",
            }));
}

// Prices differ beyond 0.0001 at every magnitude: a provisional price of 1E15 against 1000000000000001
// is a finding, 10 against 10.0001 is none.
TEST(ProvisionalMaterialComparison, PricesWithinTheToleranceAtEveryMagnitude) {
  struct Case {
    const char* tender;
    const char* bid;
    bool finding;
  };
  // 10.0001 and 3.0001 lie right at the tolerance, where binary rounding could push a plain
  // difference to either side. 1000000000000001 has 16 digits, so text cut to 15 significant
  // digits would hide its difference from 1E15. At 100000000 a tolerance relative to the size of
  // the price would swallow the 0.00015.
  const Case cases[] = {{"10", "10.0001", false},
                        {"3", "3.0001", false},
                        {"1E15", "1000000000000001", true},
                        {"1E15", "1E15", false},
                        {"100000000", "100000000.00015", true},
                        {"35", "35.00011", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tender) + " against " + c.bid);
    // A new harness for each case keeps the record count from including findings of the case
    // before.
    Harness h;
    Units u(h);
    Material(h.tender, u.tender, "C1", "钢材", "t", c.tender);
    Material(h.bid, u.bid, "C1", "钢材", "t", c.bid);
    checks::compare::CompareProvisionalMaterials(h.Bid(), h.Tender(), h.tables.QtW);
    EXPECT_EQ(h.tables.QtW.RecordCount(), c.finding ? 1u : 0u);
  }
}

// The name is the same in every row, so a match or a miss has to come from the other fields.
void DayWork(fixtures::StagingBuilder& db, std::int64_t unit, const char* fee, const char* category, const char* code,
             const char* measure, const char* quantity) {
  db.Row("计日工", {{"工程ID", Id(unit)}, {"取费标准ID", fee}, {"费用类别", category}, {"编码", code}, {"名称", "普工"},
                   {"单位", measure}, {"工程量", quantity}});
}

TEST(DayWorkComparison, MatchedByUnitKindCodeAndFeeStandard) {
  Harness h;
  Units u(h);
  const std::string t = Id(u.tender), b = Id(u.bid);
  DayWork(h.tender, u.tender, "1", "1", "R1", "工日", "10");
  // Quantities are compared as numbers: 10.00 and 10 give no finding.
  DayWork(h.tender, u.tender, "1", "2", "R2", "t", "10.00");
  DayWork(h.tender, u.tender, "1", "1", "R3", "工日", "1");
  DayWork(h.tender, u.tender, "1", "1", "R4", "工日", "1");
  DayWork(h.tender, u.tender, "", "1", "R5", "工日", "1");  // ignored

  // One row can give two findings: the trailing blank makes the measure differ, and 10.0002
  // exceeds 10 by more than is tolerated.
  DayWork(h.bid, u.bid, "1", "1", "R1", "工日 ", "10.0002");
  DayWork(h.bid, u.bid, "1", "2", "R2", "t", "10");
  DayWork(h.bid, u.bid, "1", "3", "R3", "工日", "1");  // another kind
  DayWork(h.bid, u.bid, "1", "1", "R4", "工日", "1");
  // R4 under fee standard 1 already matches, so this row is extra, and the repeated code gives a
  // duplicate as well.
  DayWork(h.bid, u.bid, "2", "1", "R4", "工日", "1");  // the same code under a second fee standard

  checks::compare::CompareDaywork(h.Bid(), h.Tender(), h.tables.QtW);
  const auto line = [&](const char* category, const char* code, const char* measure, const char* quantity) {
    return Line({t, "土建", code, "普工", measure, quantity, "1", category, "计日工"});
  };
  std::vector<std::string> rows = RowTexts(h.tables.QtW, kQtFields);
  // R1 gives two findings, R3 one missing and one extra, and R4 one extra and one duplicate.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_TRUE(rows.back().starts_with(b + "|土建|"));
  EXPECT_TRUE(rows.back().ends_with("|1|R4|普工|工日|1|【重复项目】|R4|||计日工|计日工重复项目"));
  rows.pop_back();  // the duplicate, its fee standard from either row
  EXPECT_EQ(rows,
            (std::vector<std::string>{
                b + "|土建|1|1|R1|普工|工日 |10.0002|【单位错误】|工日 |工日|" + line("1", "R1", "工日", "10") +
                    "|计日工|计日工单位错误",
                b + "|土建|1|1|R1|普工|工日 |10.0002|【数量错误】|10.0002|10|" + line("1", "R1", "工日", "10") +
                    "|计日工|计日工数量错误",
                t + "|土建|1|1|R3|普工|工日|1|【投标文件缺项】||R3|" + line("1", "R3", "工日", "1") +
                    "|计日工|计日工缺项",
                b + "|土建|1|3|R3|普工|工日|1|【投标文件多项】|R3|||计日工|计日工多项",
                b + "|土建|2|1|R4|普工|工日|1|【投标文件多项】|R4|||计日工|计日工多项",
            }));
}

}  // namespace
