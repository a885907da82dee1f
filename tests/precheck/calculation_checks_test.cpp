// The calculation checks: unit totals, price arithmetic and the totals of the whole project.
#include <gtest/gtest.h>

#include "checks/bidfile/single_file_checks.h"
#include "precheck_harness.h"

namespace {

using prechecktest::Harness;
using prechecktest::RowTexts;

const std::vector<std::string> kJsFields = {"工程ID", "工程名称", "取费标准ID", "编号", "名称", "费用类别",
                                            "投标金额", "计算金额", "差值", "错误类型", "记录", "解决方案"};

std::string Id(std::int64_t id) { return std::to_string(id); }

// A bid with one 单项工程 and one unit of the given name whose project totals are all consistent.
struct OneUnitBid {
  explicit OneUnitBid(Harness& h, const std::string& unit_name = "土建", const std::string& rules = "") {
    h.bid.Info("文件类型", "1");
    auto root = h.bid.Root();
    single = h.bid.Single(root, "教学楼", "100");
    unit = h.bid.Unit(single, unit_name, "100", {{"清单规范", rules}});
  }
  std::int64_t single = 0;
  std::int64_t unit = 0;
};

void SummaryLine(Harness& h, std::int64_t unit, const std::string& fee_id, const std::string& category,
                 const std::string& amount) {
  h.bid.Row("费用汇总", {{"工程ID", Id(unit)}, {"取费标准ID", fee_id}, {"费用类别", category}, {"序号", "L" + category},
                        {"金额", amount}});
}

TEST(CalculationChecks, UnitTotalsAndItemArithmeticInTheirOrder) {
  Harness h;
  OneUnitBid bid(h, "  土建 ");  // the unit's name is trimmed
  const std::string u = Id(bid.unit);
  h.bid.Info("投标总价", "100");
  h.bid.Info("投标报价", "735.84");
  h.bid.Row("取费标准", {{"工程ID", u}, {"取费标准ID", "1"}, {"取费标准名称", " 建筑 "}});
  // No category-1 line; the others agree with their parts.
  SummaryLine(h, bid.unit, "0", "6", "100.00");
  SummaryLine(h, bid.unit, "0", "21", "100");
  SummaryLine(h, bid.unit, "1", "3", "0");
  // 12.345 x 10 is 123.45, declared 123.50; its price agrees with its components.
  h.bid.Item("清单表", bid.unit, {{"取费标准ID", "1"}, {"编号", "I1"}, {"名称", "挖土"}, {"综合单价", "12.345"},
                                  {"工程量", "10"}, {"综合合价", "123.50"}, {"人工单价", "12.345"}, {"是否税前项目", "0"}});
  // Components summing to 12.344 round to the declared 12.34.
  h.bid.Item("清单表", bid.unit, {{"取费标准ID", "1"}, {"编号", "I2"}, {"综合单价", "12.34"}, {"工程量", "1"},
                                  {"综合合价", "12.34"}, {"人工单价", "10"}, {"材料单价", "2.344"},
                                  {"是否税前项目", "0"}});
  // A tax-exempt item of 100.004 rounds to the declared 100.00.
  h.bid.Item("清单表", bid.unit, {{"取费标准ID", "1"}, {"编号", "I3"}, {"综合单价", "100.004"}, {"工程量", "1"},
                                  {"综合合价", "100.004"}, {"人工单价", "100.004"}, {"是否税前项目", "1"}});
  // No tax-exempt flag: counted in neither total.
  h.bid.Item("清单表", bid.unit, {{"取费标准ID", "1"}, {"编号", "I4"}, {"综合单价", "500"}, {"工程量", "1"},
                                  {"综合合价", "500"}, {"人工单价", "500"}});
  // A lump-sum measure of 1000 x 5 % declared 5000, and a day-work line 3 x 2 declared 7.
  h.bid.Row("其他措施", {{"工程ID", u}, {"取费标准ID", "1"}, {"序号", "1.1"}, {"名称", "安全文明"}, {"计算基数", "1000"},
                        {"费率", "5"}, {"合价", "5000"}, {"费用类别", "1"}});
  h.bid.Row("计日工", {{"工程ID", u}, {"取费标准ID", "1"}, {"编码", "R1"}, {"名称", "普工"}, {"单价", "3"},
                      {"工程量", "2"}, {"合价", "7"}, {"费用类别", "1"}});

  checks::bidfile::RunCalculationChecks(h.Bid(), h.tables.Js);
  EXPECT_EQ(RowTexts(h.tables.Js, kJsFields),
            (std::vector<std::string>{
                u + "|土建|0||分部分项工程和单价措施项目清单计价合计|1|0|135.84|-135.84|"
                    "【计算金额=分部分项清单综合合价合计+单价措施清单综合合价合计】|费用汇总|"
                    "分部分项工程和单价措施项目清单计价合计",
                u + "|土建|1|I1|挖土||123.5|123.45|0.05|【综合合价!=综合单价×工程量】|分部分项|清单综合合价",
                u + "|土建|1|1.1|安全文明|1|5000|50|4950|【总价措施合价!=计算基数*费率】|其他措施|总价措施",
                u + "|土建|1|R1|普工|1|7|6|1|【计日工合价!=单价*工程量】|计日工|计日工",
            }));
}

TEST(CalculationChecks, TotalsAreComparedAfterRoundingToCents) {
  for (const char* amount : {"100.004", "100.005"}) {
    SCOPED_TRACE(amount);
    Harness h;
    OneUnitBid bid(h);
    SummaryLine(h, bid.unit, "0", "6", "100.00");
    h.bid.Item("清单表", bid.unit, {{"取费标准ID", "1"}, {"是否税前项目", "1"}, {"综合合价", amount}});
    checks::bidfile::RunCalculationChecks(h.Bid(), h.tables.Js);
    std::vector<std::string> tax_rows;
    for (const std::string& row : RowTexts(h.tables.Js, {"费用类别", "投标金额", "计算金额", "差值", "解决方案"}))
      if (row.starts_with("6|")) tax_rows.push_back(row);
    if (std::string(amount) == "100.004")
      EXPECT_TRUE(tax_rows.empty());
    else
      EXPECT_EQ(tax_rows, (std::vector<std::string>{"6|100|100.01|-0.01|税前项目清单综合合价合计"}));
  }
}

TEST(CalculationChecks, ProjectCostCategoriesFollowTheTrimmedBillRules) {
  struct Case {
    const char* rules;
    bool finding;  // lines of 8 and 15 count only under "2016一般"
  };
  for (const Case& c : {Case{" 2016一般 ", false}, Case{"\t2016一般\v", false},
                        Case{"\x1F"
                             "2016一般\x7F",
                             false},
                        Case{"2016一般计税", true}, Case{"", true}}) {
    SCOPED_TRACE(c.rules);
    Harness h;
    OneUnitBid bid(h, "土建", c.rules);
    SummaryLine(h, bid.unit, "0", "8", "30");
    SummaryLine(h, bid.unit, "0", "15", "70");
    SummaryLine(h, bid.unit, "0", "21", "100");
    checks::bidfile::RunCalculationChecks(h.Bid(), h.tables.Js);
    bool found = false;
    for (const std::string& row : RowTexts(h.tables.Js, {"费用类别", "计算金额"})) found |= row == "21|0";
    EXPECT_EQ(found, c.finding);
  }
}

// A finding names the unit by its 工程名称 trimmed of blanks and control characters.
TEST(CalculationChecks, UnitNamesAreTrimmedOfControlCharacters) {
  for (const char* name : {" 土建 ", "\v土建\f", "\x1F土建\x01", "土建\x7F"}) {
    SCOPED_TRACE(name);
    Harness h;
    OneUnitBid bid(h, name);
    SummaryLine(h, bid.unit, "0", "1", "5");  // declared 5 against no item: one finding
    checks::bidfile::RunCalculationChecks(h.Bid(), h.tables.Js);
    ASSERT_GE(h.tables.Js.RecordCount(), 1u);
    h.tables.Js.First();
    EXPECT_EQ(h.tables.Js.FieldText("工程名称"), "土建");
  }
}

TEST(ProjectTotals, FindingsOfTheWholeProjectInTheirOrder) {
  Harness h;
  h.bid.Info("文件类型", "1");
  h.bid.Info("投标总价", "");
  auto root = h.bid.Root();
  auto single = h.bid.Single(root, "教学楼", "500");   // no unit below it: E
  auto empty_single = h.bid.Single(root, "空楼", "");   // C of a 单项工程, and E passes with 0
  auto direct = h.bid.Unit(root, "室外", "0");          // a unit directly under the root: C
  SummaryLine(h, direct, "0", "21", "40");
  h.bid.Info("投标报价", "10");
  checks::bidfile::RunCalculationChecks(h.Bid(), h.tables.Js);
  const auto rows = RowTexts(h.tables.Js, kJsFields);
  // The direct unit also gets its own unit-total rows; only the project rows are looked at here.
  std::vector<std::string> project_rows;
  for (const std::string& row : rows)
    if (row.find("|费用汇总|") == std::string::npos) project_rows.push_back(row);
  EXPECT_EQ(project_rows,
            (std::vector<std::string>{
                "工程项目|工程项目||投标总价|投标总价||0|0|0|【投标总价=0】|建设项目信息|投标报价",
                "工程项目|工程项目||投标总价|投标总价||0|500|-500|【投标总价!=各单项工程总造价之和】|建设项目信息|"
                "工程总造价",
                Id(empty_single) + "|空楼||1.2|空楼||0|0|0|【单项工程总造价=0】|单项工程汇总|工程总造价",
                Id(direct) + "|室外|||室外||0|0|0|【单位工程总造价=0】|单项工程汇总|工程总造价",
                "工程项目|工程项目|0|投标总价|投标总价|21|0|40|-40|【投标总价=取费标准为0的单位工程总造价之和】|"
                "建设项目信息|工程总造价",
                Id(single) + "|工程项目||1.1|教学楼||500|0|500|【总造价!=下级总造价汇总计算】|单项工程汇总|工程总造价",
                "工程项目|工程项目||投标报价|投标报价||10|0|10|【投标报价!=工程量清单报价】|建设项目信息|投标报价",
            }));
}

TEST(ProjectTotals, TheFileKindNamesTheTotal) {
  struct Case {
    const char* kind;
    const char* first_error;
    bool offer_checked;
  };
  for (const Case& c : {Case{"2", "【招标控制价=0】", false}, Case{"9", "【=0】", false}}) {
    SCOPED_TRACE(c.kind);
    Harness h;
    h.bid.Info("文件类型", c.kind);
    h.bid.Info("投标报价", "10");
    h.bid.Root();
    checks::bidfile::RunCalculationChecks(h.Bid(), h.tables.Js);
    const auto rows = RowTexts(h.tables.Js, {"错误类型"});
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0], c.first_error);
    EXPECT_EQ(rows.back() == "【投标报价!=工程量清单报价】", c.offer_checked);
  }
}

}  // namespace
