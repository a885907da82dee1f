// The fee comparison: project name, project tree, fee standards, fee-summary rates and lump-sum
// measures.
#include <gtest/gtest.h>

#include "common/material_memo.h"
#include "common/text_helpers.h"
#include "checks/compare/five_unified.h"
#include "checks/compare/precheck_numbers.h"
#include "precheck_harness.h"

namespace {

using prechecktest::Harness;
using prechecktest::RowTexts;

// Builds the expected 招标数据 value, the tender's record packed into one field.
std::string Line(const std::vector<std::string>& fields) { return JoinText(fields, FieldSeparator); }

void FeeStandard(fixtures::StagingBuilder& db, std::int64_t unit, const char* id, const char* name) {
  db.Row("取费标准", {{"工程ID", std::to_string(unit)}, {"取费标准ID", id}, {"取费标准名称", name}});
}

// Without a code the 序号 comes from the category: category "9" gives 序号 "S9" and 费用名称 "F9", which
// the expected rows repeat.
void SummaryRate(fixtures::StagingBuilder& db, std::int64_t unit, const char* fee, const std::string& category,
                 const char* rate, const std::string& code = {}) {
  db.Row("费用汇总", {{"工程ID", std::to_string(unit)}, {"取费标准ID", fee}, {"费用类别", category},
                     {"序号", code.empty() ? "S" + category : code}, {"费用名称", "F" + category}, {"费率", rate}});
}

void Measure(fixtures::StagingBuilder& db, std::int64_t unit, const char* code, const char* name, const char* category,
             const char* rate) {
  db.Row("其他措施", {{"工程ID", std::to_string(unit)}, {"取费标准ID", "1"}, {"序号", code}, {"名称", name},
                     {"费用类别", category}, {"费率", rate}});
}

// One loop fills both sides, so they differ just where a conditional picks a value, the tender's
// first. Units are created in the same order on both sides, which is why the expected rows can
// name 土建 as 3 and 安装 as 4.
TEST(FeeComparison, EveryStepInOrder) {
  Harness h;
  h.tender.Info("项目名称", "Demo");
  // The comparison is case-sensitive, so this yields the first expected row.
  h.bid.Info("项目名称", "demo");  // differs in case only
  for (fixtures::StagingBuilder* db : {&h.tender, &h.bid}) {
    const bool tender = db == &h.tender;
    auto single = db->Single(db->Root(), "教学楼");
    auto civil = db->Unit(single, "土建", "0", {{"序号", "1.1.1"}});
    // The same 序号 does not pair renamed units: the tender's is reported missing and the bid's
    // extra.
    auto other = db->Unit(single, tender ? "安装" : "安装工程", "0", {{"序号", "1.1.2"}});  // renamed
    FeeStandard(*db, civil, "1", "建筑");
    // A fee standard renamed under the same id gives one wrong-name row, not a missing and an
    // extra one.
    FeeStandard(*db, civil, "2", tender ? "装饰" : "装饰工程");  // renamed
    FeeStandard(*db, civil, tender ? "3" : "4", "市政");          // under another id
    // Equal on both sides, yet reported missing and extra, because the unit it belongs to was
    // renamed and has no partner.
    FeeStandard(*db, other, "1", "安装");
    SummaryRate(*db, civil, "1", "9", tender ? "3.5" : "3.6");
    // No row is expected: trailing zeros and a percent sign do not make a rate different.
    SummaryRate(*db, civil, "1", "10", tender ? "3.50" : "3.5%");
    SummaryRate(*db, civil, "1", "11", tender ? "3" : "3.00");
    SummaryRate(*db, civil, "1", "12", tender ? "18.00" : "17");
    SummaryRate(*db, civil, "1", "13", tender ? "0.00001" : "1");
    // No row is expected, so summary lines are paired by category and not by 序号.
    SummaryRate(*db, civil, "1", "14", "2", tender ? "7" : "8");  // 序号 changed, rate kept
    SummaryRate(*db, civil, "1", "21", tender ? "1" : "2");       // a category never compared
    SummaryRate(*db, civil, "0", "9", tender ? "5" : "6");        // the unit as a whole: never compared
    Measure(*db, civil, "1.1", "文明施工", "2", tender ? "1.5" : "1.8");
    // Unlike summary lines, measures do not pair once the 序号 differs: 1.2 is reported missing and
    // 1.3 extra, though name and rate agree.
    Measure(*db, civil, tender ? "1.2" : "1.3", "措施二", "1", "2");  // 序号 changed
    Measure(*db, civil, "1.4", "措施五", "5", tender ? "9" : "1");    // category 5 beside 1 and 2: skipped
  }
  // The bid goes first, the reverse of the loop above; swapped arguments would turn missing rows
  // into extra ones.
  checks::compare::CompareFees(h.Bid(), h.Tender(), h.tables.QfW);

  // Five fields serve the name, tree and fee-standard rows: unit id, unit name, code, name, source
  // table. Rate and measure rows call Line with eight, adding the rate, fee standard id and
  // category before the table.
  const auto line5 = [](std::vector<std::string> fields) { return Line(fields); };
  // Row order is part of the check. Extra rows leave 正确项 and 招标数据 empty, since the tender has
  // nothing to show; missing rows leave 错误项 empty.
  EXPECT_EQ(
      RowTexts(h.tables.QfW, {"工程ID", "工程名称", "取费标准ID", "费用类别", "序号", "名称", "费率", "错误类型", "错误项",
                              "正确项", "招标数据", "记录", "解决方案"}),
      (std::vector<std::string>{
          "|建设项目信息|||项目名称|demo||【项目名称不符】|demo|Demo|" +
              line5({"", "建设项目信息", "项目名称", "Demo", "建设项目信息"}) + "|建设项目信息|建设项目名称",
          "4|安装|||1.1.2|安装||【投标文件缺项】||安装|" + line5({"4", "安装", "1.1.2", "安装", "工程项目"}) +
              "|工程项目|工程缺项",
          "4|安装工程|||1.1.2|安装工程||【投标文件多项】|安装工程|||工程项目|工程多项",
          "3|土建|2||2|装饰工程||【取费标准名称错误】|装饰工程|装饰|" + line5({"3", "土建", "2", "装饰", "取费标准"}) +
              "|取费标准|取费标准名称错误",
          "3|土建|3||3|市政||【投标文件缺项】||市政|" + line5({"3", "土建", "3", "市政", "取费标准"}) +
              "|取费标准|取费标准缺项",
          "4|安装|1||1|安装||【投标文件缺项】||安装|" + line5({"4", "安装", "1", "安装", "取费标准"}) +
              "|取费标准|取费标准缺项",
          "3|土建|4||4|市政||【投标文件多项】|市政|||取费标准|取费标准多项",
          "4|安装工程|1||1|安装||【投标文件多项】|安装|||取费标准|取费标准多项",
          "3|土建|1|9|S9|F9|3.6|【费率错误】|3.6|3.5|" + Line({"3", "土建", "S9", "F9", "3.5", "1", "9", "费用汇总"}) +
              "|费用汇总|费用汇总费率错误",
          "3|土建|1|12|S12|F12|17|【费率错误】|17|18|" +
              Line({"3", "土建", "S12", "F12", "18", "1", "12", "费用汇总"}) + "|费用汇总|费用汇总费率错误",
          "3|土建|1|13|S13|F13|1|【费率错误】|1|1E-5|" +
              Line({"3", "土建", "S13", "F13", "1E-5", "1", "13", "费用汇总"}) + "|费用汇总|费用汇总费率错误",
          "3|土建|1|1|1.2|措施二|2|【总价措施缺项】||1.2|" +
              Line({"3", "土建", "1.2", "措施二", "2", "1", "1", "其他措施"}) + "|其他措施|总价措施缺项",
          "3|土建|1|1|1.3|措施二|2|【总价措施多项】|1.3|||其他措施|总价措施多项",
          "3|土建|1|2|1.1|文明施工|1.8|【费率错误】|1.8|1.5|" +
              Line({"3", "土建", "1.1", "文明施工", "1.5", "1", "2", "其他措施"}) + "|其他措施|总价措施费率错误",
      }));
}

// Counterpart of the skipped 措施五 above: there the tender also had categories 1 and 2, here it has
// category 5 alone, so 9 against 1 is reported.
TEST(FeeComparison, CategoryFiveRateIsComparedOnlyWithoutCategoriesOneToFourInTheTender) {
  Harness h;
  for (fixtures::StagingBuilder* db : {&h.tender, &h.bid}) {
    const bool tender = db == &h.tender;
    auto unit = db->Unit(db->Single(db->Root(), "教学楼"), "土建");
    FeeStandard(*db, unit, "1", "建筑");
    Measure(*db, unit, "1", "措施五", "5", tender ? "9" : "1");
    // If the bid's categories counted, this line would suppress the category 5 comparison and the
    // 费率错误 row would vanish.
    if (!tender) Measure(*db, unit, "2", "措施一", "1", "2");  // the bid's categories play no part
  }
  checks::compare::CompareFees(h.Bid(), h.Tender(), h.tables.QfW);
  // In the rate row the second 1 is the bid's rate, not the 序号, and 9 is the tender's; in the
  // extra row 错误项 repeats the 序号.
  EXPECT_EQ(RowTexts(h.tables.QfW, {"错误类型", "序号", "错误项", "正确项"}),
            (std::vector<std::string>{"【总价措施多项】|2|2|", "【费率错误】|1|1|9"}));
}

// The tender's numbers take the general number form, the form in which the bid's stored numbers read.
TEST(TenderNumbers, ShortestFormWithExponentOutsideTheDecimalRange) {
  struct Case {
    double value;
    const char* text;
  };
  // Whole numbers print without a decimal point, and exponents without a plus sign or padding
  // zeros, as in 1.5E15.
  for (const Case& c : {Case{3.5, "3.5"}, Case{18, "18"}, Case{0.00001, "0.00001"}, Case{0.00005, "0.00005"},
                        Case{0.000001, "1E-6"}, Case{0.125, "0.125"}, Case{0.0001, "0.0001"},
                        Case{1.5e15, "1.5E15"}, Case{-2.5, "-2.5"}, Case{0, "0"}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(checks::compare::TenderNumberText(c.value), c.text);
  }
}

}  // namespace
