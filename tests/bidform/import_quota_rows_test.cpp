#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bidform/bid_window.h"
#include "common/material_memo.h"
#include "fixtures/memo_text.h"
#include "fixtures/unit_import.h"
#include "platform/db/data_set.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
constexpr const char* kNull = "<null>";

struct Resource {
  const char* code;
  const char* name;
  const char* mark;
  const char* base_price;
  std::optional<double> info_price = std::nullopt;
  const char* components = "";
  const char* three_materials = "";
  const char* supplier = "";
};

// A unit whose bill table the test fills as the bill and measure sections would: the caller's rows
// first, then ImportQuotaRows with the caller's counters. Fee standard 1 maps to 建筑工程 (its
// professional table 建筑装饰装修工程 reads as 建筑工程 too), 2 to 土石方工程 (professional table
// 土石方专业表); the quota library 建筑2013 (定额库编号 45010113) knows A1-4 as 土石方工程 and A4-3 as
// 建筑工程.
class Bill {
 public:
  explicit Bill(BidFormMode mode = BidFormMode::ImportControlPrice, bool host_is_v17 = true)
      : unit(mode, host_is_v17) {
    unit.WriteFeeStandards(
        {{"1", "建筑装饰装修工程|建筑装饰装修工程"}, {"2", "土石方及桩基础工程|土石方专业表"}});
    target.open_table(unit.import().SqConDw, "清单表", "Sort");
  }

  void AddRow(const std::string& mark, const std::string& name) {
    target.append();
    target.field("Sort").set_text(std::to_string(++sort));
    target.field("名称").set_text(name);
    target.field("Mark").set_text(mark);
    target.post();
  }

  void AddResources(const std::vector<Resource>& resources) {
    for (const auto& r : resources) {
      unit.import().SqConDw.execute(
          R"(INSERT INTO "工料机" ("Sort", "编号", "名称", "单位", "Mark", "基价", "信息价", "备注", "三材", "供应方")
             VALUES (?, ?, ?, 't', ?, ?, ?, ?, ?, ?))",
          {++resource_sort, r.code, r.name, r.mark, r.base_price,
           r.info_price ? platform::db::Value(*r.info_price) : platform::db::Value(), r.components,
           r.three_materials, r.supplier});
    }
  }

  void Import(const std::string& xml, int fee_name_flag, int quota_mode) {
    bidform::ImportQuotaRows(unit.import(), target, unit.unit_dir(), fee_name_flag, items, unit.Parse(xml),
                             "清单表", sort, quota_mode);
  }

  Rows Read(const std::vector<std::string>& columns) { return unit.Rows("清单表", columns); }
  std::string Mark(const std::string& code) { return unit.Rows("工料机", {"Mark"}, "Sort")[Index(code)][0]; }

  fixtures::UnitImport unit;
  platform::db::DataSet target;
  int sort = 0;
  int items = 0;

 private:
  size_t Index(const std::string& code) {
    auto codes = unit.Rows("工料机", {"编号"}, "Sort");
    for (size_t i = 0; i < codes.size(); ++i)
      if (codes[i][0] == code) return i;
    throw std::runtime_error("no resource " + code);
  }
  int resource_sort = 0;
};

using Attributes = std::map<std::string, std::string>;

// A 定额项目 with the attributes that a test does not set at their defaults.
std::string Quota(const Attributes& attributes, const std::string& details = "") {
  Attributes all = {{"取费标准ID", "1"},  {"定额库编号", "45010113"},
                    {"标准编码", "A4-3"}, {"编码", "A4-3"},
                    {"名称", "垫层"},     {"单位", "10m3"},
                    {"工程量", "1"},      {"综合单价", "10"},
                    {"人工单价", "1"},    {"材料单价", "2"},
                    {"机械单价", "3"},    {"主材单价", "0"},
                    {"设备单价", "0"},    {"管理费", "6"},
                    {"利润", "7"},        {"综合合价", "8"},
                    {"暂估材料单价", "9"}};
  for (const auto& [name, value] : attributes) all[name] = value;
  std::string xml = "<定额项目";
  for (const auto& [name, value] : all) xml += " " + name + "=\"" + value + "\"";
  return xml + ">" + details + "</定额项目>";
}

std::string Detail(const std::string& code, const std::string& consumption) {
  return R"(<定额消耗量明细 工料机编码=")" + code + R"(" 消耗量=")" + consumption + R"(" 供应方="0"/>)";
}

using fixtures::MemoFields;

TEST(QuotaRows, UnitsTakeTheHostCharactersAndTheirMultipleScalesTheStandardQuantity) {
  struct Case {
    const char* unit;
    const char* quantity;
    const char* written_unit;
    const char* standard_unit;
    const char* standard_quantity;
  } cases[] = {
      {"100m3", "0.5", "100\uE001", "\uE001", "50.00000000"},
      {"m2", "0.5", "㎡", "㎡", "0.50000000"},
      {"10t", "0.5", "10t", "t", "5.00000000"},
      {"1000kg", "0.5", "1000kg", "kg", "500.00000000"},
      {"m3", "0.5", "\uE001", "\uE001", "0.50000000"},
      {"100\uE000", "2", "100㎡", "㎡", "200.00000000"},
      {" 1.5e1m", "2", " 1.5e1m", " 1.5e1m", "30.00000000"},
  };
  std::string xml = "<定额>";
  for (const auto& c : cases) xml += Quota({{"单位", c.unit}, {"工程量", c.quantity}});
  Bill bill(BidFormMode::ImportTender);
  bill.Import(xml + "</定额>", 1, 1);

  Rows rows = bill.Read({"单位", "标准单位", "工程量", "标准工程量"});
  ASSERT_EQ(rows.size(), std::size(cases));
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(cases[i].unit);
    EXPECT_EQ(rows[i], (std::vector<std::string>{cases[i].written_unit, cases[i].standard_unit,
                                                 cases[i].quantity, cases[i].standard_quantity}));
  }
}

TEST(QuotaRows, QuotaRowsTakeTheLibraryFeeTableAndTheFirstNamesItsMappedFeeTableInTheItemRow) {
  Bill bill;
  bill.AddRow("项", "挖土方");
  bill.AddRow("描述", "1.土壤类别");
  bill.AddRow("描述", "2.深度");
  bill.items = 1;
  bill.Import("<定额>" +
                  // Fee standard 2 maps to 土石方工程, the library files A4-3 under 建筑工程.
                  Quota({{"取费标准ID", "2"}, {"编码", "A4-3换"}, {"名称", "垫层 换"}}) +
                  // Not in the library: the mapping stands.
                  Quota({{"取费标准ID", "2"}, {"标准编码", "B9-9"}}) +
                  // A 定额库编号 the mapping file does not know: no standard, no library.
                  Quota({{"定额库编号", "99999999"}, {"标准编码", "A1-4"}}) + "</定额>",
              0, 1);

  EXPECT_EQ(bill.Read({"Sort", "OO", "编号", "名称", "Mark", "取费信息", "定额专业"}),
            (Rows{{"1", kNull, kNull, "挖土方", "项", "土石方工程", kNull},
                  {"2", kNull, kNull, "1.土壤类别", "描述", kNull, kNull},
                  {"3", kNull, kNull, "2.深度", "描述", kNull, kNull},
                  {"4", kNull, "A4-3换", "垫层 换", "定额", "建筑工程", "建筑2013"},
                  {"5", kNull, "A4-3", "垫层", "定额", "土石方工程", "建筑2013"},
                  {"6", kNull, "A4-3", "垫层", "定额", "建筑工程", ""}}));
  EXPECT_EQ(bill.sort, 6);
  EXPECT_EQ(bill.items, 1) << "quota rows take no item number";

  // The prices of a quota go to the summary columns and again to its base and quota prices.
  EXPECT_EQ(bill.Read({"基价", "人工费", "材料费", "机械费", "定额人工费", "定额材料费", "定额机械费",
                       "汇总_综合单价", "汇总_人工费", "汇总_材料费", "汇总_机械费", "主材费", "设备费",
                       "汇总_管理费", "汇总_利润", "汇总_综合合价", "汇总_暂估价"})[3],
            (std::vector<std::string>{"10", "1", "2", "3", "1", "2", "3", "10", "1", "2", "3", "0", "0", "6",
                                      "7", "8", "9"}));
}

// The 工料机 rows of the consumption tests: one code may stand for several rows told apart by
// their 信息价.
const std::vector<Resource> kResources = {
    {"C001", "碎石", "材料", "60"},
    {"C001", "碎石A", "主材", "50", 50.0},
    {"C001", "碎石B", "主材", "80", 80.00009},
    {"E001", "配电箱旧", "材料", "900", 900.0},
    {"E001", "配电箱", "设备", "900", 900.0},
    {"Z001", "零价材料", "材料", "0"},
    {"Z001", "零价主材", "主材", "0", 0.00005},
    {"M001", "推土机", "机械", "800", std::nullopt, "000301001=0.5\r\nF001=1.25\r\nX404=1"},
    {"000300001", "机械台班人工费", "人工", "1"},
    {"F001", "柴油", "材料", "7.5"},
    {"P001", "砂浆", "配比", "200", std::nullopt, "S001=0.3"},
    {"S001", "中砂", "材料", "80", std::nullopt, "", "砂", "甲供"},
};

TEST(QuotaRows, ConsumptionDetailsFindTheirResourceByPriceThenByCode) {
  struct Case {
    const char* main_material_price;
    const char* equipment_price;
    const char* code;
    const char* consumption;
    const char* resource;  // name of the resource line's row; "" for no line
  } cases[] = {
      {"160", "0", "C001", "2", "碎石B"},    // 160 / 2 lies within 0.0001 of 80.00009
      {"165", "0", "C001", "2", "碎石"},     // no 主材 row at 82.5: the first row of the code
      {"50", "0", "C001", "0", "碎石A"},     // no consumption: the price itself
      {"0", "1800", "E001", "2", "配电箱"},  // equipment at 900, not the 材料 row of that price
      {"-5", "0", "Z001", "1", "零价主材"},  // a negative price is compared as 0
      {"160", "0", "X999", "1", ""},         // a code 工料机 lacks adds no line
  };
  Bill bill;
  bill.AddResources(kResources);
  std::string xml = "<定额>";
  for (const auto& c : cases)
    xml += Quota({{"主材单价", c.main_material_price}, {"设备单价", c.equipment_price}},
                 Detail(c.code, c.consumption));
  bill.Import(xml + "</定额>", 1, 1);

  Rows memos = bill.Read({"材料"});
  ASSERT_EQ(memos.size(), std::size(cases));
  for (size_t i = 0; i < memos.size(); ++i) {
    SCOPED_TRACE(std::string(cases[i].code) + " at " + cases[i].main_material_price);
    auto lines = DecodeMaterialMemo(memos[i][0]);
    if (*cases[i].resource == '\0') {
      EXPECT_EQ(memos[i][0], "");
      continue;
    }
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].name, cases[i].resource);
    EXPECT_EQ(lines[0].quantity, cases[i].consumption);
  }
}

TEST(QuotaRows, ComponentsFollowTheirResourceAndAMachinesComponentsBecome机材) {
  Bill bill;
  bill.AddResources(kResources);
  bill.Import("<定额>" + Quota({}, Detail("M001", "0.1") + Detail("P001", "0.25")) +
                  // The next quota sees 柴油 as the machine part it has become.
                  Quota({}, Detail("F001", "3")) + Quota({}) + "</定额>",
              1, 1);

  Rows memos = bill.Read({"材料"});
  ASSERT_EQ(memos.size(), 3u);
  EXPECT_EQ(memos[0][0],
            MemoFields({"1", "M001", "推土机", "t", "800", "", "", "0.1", "", "", "机械"}) + "\r\n" +
                // 000301001 is not in 工料机: the machine operator is found by name.
                MemoFields({"2", "000300001", "机械台班人工费", "t", "1", "", "", "0.5", "", "", "机材"}) +
                "\r\n" + MemoFields({"2", "F001", "柴油", "t", "7.5", "", "", "1.25", "", "", "机材"}) +
                "\r\n" + MemoFields({"1", "P001", "砂浆", "t", "200", "", "", "0.25", "", "", "配比"}) +
                "\r\n" + MemoFields({"2", "S001", "中砂", "t", "80", "", "", "0.3", "砂", "甲供", "材料"}));
  EXPECT_EQ(memos[1][0], MemoFields({"1", "F001", "柴油", "t", "7.5", "", "", "3", "", "", "机材"}));
  EXPECT_EQ(memos[2][0], "") << "a quota without consumption details";
  EXPECT_EQ(bill.Mark("000300001"), "机材");
  EXPECT_EQ(bill.Mark("F001"), "机材");
  EXPECT_EQ(bill.Mark("S001"), "材料") << "a mix's component keeps its kind";
  EXPECT_EQ(bill.Mark("M001"), "机械");
}

TEST(QuotaRows, MemoLinesHaveTenFieldsUnlessTheHostIsV17OrItsSettingsNameV16) {
  struct Case {
    bool host_is_v17;
    bool ini_says_v16;
    size_t fields;
  } cases[] = {{false, false, 10}, {true, false, 11}, {false, true, 11}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "V17 " << c.host_is_v17 << " V16 " << c.ini_says_v16);
    Bill bill(BidFormMode::ImportControlPrice, c.host_is_v17);
    bill.unit.import().ini_says_v16 = c.ini_says_v16;
    bill.AddResources(kResources);
    bill.Import("<定额>" + Quota({}, Detail("P001", "1")) + "</定额>", 1, 1);
    std::string memo = bill.Read({"材料"})[0][0];
    size_t separators = 0;
    for (size_t pos = memo.find("\uE02F"); pos != std::string::npos; pos = memo.find("\uE02F", pos + 1))
      ++separators;
    EXPECT_EQ(separators, 2 * (c.fields - 1)) << memo;
    EXPECT_EQ(DecodeMaterialMemo(memo).back().kind, "材料");
  }
}

// A division below the first level as the bill section hands it over: its row is already written.
const char* const kNestedDivision = R"(<分部 编号="01" 名称="土方">
  <分部 编号="0101" 名称="挖土">
    <清单项目 取费标准ID="2" 编码="010101001001" 名称="挖一般土方&#13;&#10;1.土壤类别:三类&#13;&#10;2.深度:2m"
        单位="m3" 工程量="10" 综合单价="5" 人工单价="1" 材料单价="2" 机械单价="3" 主材单价="0" 设备单价="0"
        管理费="0.5" 利润="0.2" 综合合价="50" 暂估材料单价="0" 主要清单="true">
      <工料机分析表><工料机分析明细 工料机编码="" 工料机名称="其他费用" 单位="元" 单价="1" 数量="2"/></工料机分析表>
      <定额>
        <定额项目 取费标准ID="2" 定额库编号="45010113" 标准编码="A1-4" 编码="A1-4" 名称="人工挖土" 单位="100m3"
            工程量="0.1" 综合单价="5" 人工单价="1" 材料单价="2" 机械单价="3" 主材单价="0" 设备单价="0" 管理费="0.5"
            利润="0.2" 综合合价="0.5" 暂估材料单价="0"/>
      </定额>
    </清单项目>
    <分部 编号="010101" 名称="深层">
      <清单项目 取费标准ID="1" 编码="010101002001" 名称="" 单位="m3" 工程量="1" 综合单价="1" 人工单价="1"
          材料单价="0" 机械单价="0" 主材单价="0" 设备单价="0" 管理费="0" 利润="0" 综合合价="1" 暂估材料单价="0"
          主要清单="false"/>
    </分部>
  </分部>
  <清单项目 取费标准ID="1" 编码="010103001001" 名称="回填方&#13;&#10;" 单位="m3" 工程量="3" 综合单价="2"
      人工单价="1" 材料单价="0" 机械单价="0" 主材单价="0" 设备单价="0" 管理费="0" 利润="0" 综合合价="6"
      暂估材料单价="0" 主要清单="false"/>
</分部>)";

TEST(QuotaRows, NestedDivisionsNumberTheirRowsOnAndEachDivisionRowNamesTheFeeTableOfItsFirstItem) {
  Bill bill;
  bill.AddRow("部", "土方");
  bill.Import(kNestedDivision, 0, 0);

  // The 土方 row gets the fee table of its own first item even though 挖土 and its rows came first;
  // 深层 comes after 挖土's first item, so that call hands on a flag of 1 and 深层 names none.
  EXPECT_EQ(bill.Read({"Sort", "OO", "编号", "名称", "Mark", "取费信息", "附注信息", "单位", "标准单位"}),
            (Rows{{"1", kNull, kNull, "土方", "部", "建筑工程", kNull, kNull, kNull},
                  {"2", kNull, "", "挖土", "部", "土石方专业表", kNull, kNull, kNull},
                  {"3", "1", "010101001001", "挖一般土方", "项", "土石方专业表", "主要项目", "m3", kNull},
                  {"4", kNull, kNull, "1.土壤类别:三类", "描述", kNull, kNull, kNull, kNull},
                  {"5", kNull, kNull, "2.深度:2m", "描述", kNull, kNull, kNull, kNull},
                  {"6", kNull, "A1-4", "人工挖土", "定额", "土石方工程", kNull, "100\uE001", "\uE001"},
                  {"7", kNull, "", "深层", "部", kNull, kNull, kNull, kNull},
                  {"8", "2", "010101002001", "", "项", "建筑工程", kNull, "m3", kNull},
                  {"9", "3", "010103001001", "回填方", "项", "建筑工程", kNull, "m3", kNull}}));
  EXPECT_EQ(bill.sort, 9);
  EXPECT_EQ(bill.items, 3) << "items are numbered 1, 2, 3; the quota row takes no number";
  Rows memos = bill.Read({"材料"});
  EXPECT_EQ(memos[2][0], MemoFields({"", "", "其他费用", "元", "1", "1", "", "2", "", "", "费用"}) + "\r\n");
  EXPECT_EQ(memos[5][0], "");
  EXPECT_EQ(memos[7][0], kNull);
}

TEST(QuotaRows, ATenderImportWritesNestedItemsWithoutAnalysesOrQuotas) {
  Bill bill(BidFormMode::ImportTender);
  bill.AddRow("部", "土方");
  bill.Import(kNestedDivision, 0, 0);

  EXPECT_EQ(bill.Read({"Sort", "OO", "名称", "Mark", "材料"}),
            (Rows{{"1", kNull, "土方", "部", kNull},
                  {"2", kNull, "挖土", "部", kNull},
                  {"3", "1", "挖一般土方", "项", kNull},
                  {"4", kNull, "1.土壤类别:三类", "描述", kNull},
                  {"5", kNull, "2.深度:2m", "描述", kNull},
                  {"6", kNull, "深层", "部", kNull},
                  {"7", "2", "", "项", kNull},
                  {"8", "3", "回填方", "项", kNull}}));
}

TEST(QuotaRows, MissingAttributesAndUnusableTextsAreReportedAndTheRowIsWritten) {
  Bill bill(BidFormMode::ImportTender);
  std::string quota = Quota({{"工程量", "2+"}, {"综合单价", "十元"}});
  quota.erase(quota.find(" 名称=\"垫层\""), std::string(" 名称=\"垫层\"").size());
  bill.Import("<定额>" + quota + "</定额>", 1, 1);

  EXPECT_EQ(bill.Read({"编号", "名称", "工程量", "标准工程量", "汇总_综合单价", "基价"}),
            (Rows{{"A4-3", "", "2+", "", kNull, kNull}}));
  EXPECT_EQ(bill.unit.import().ImportReport.Report(),
            "文件缺少以下属性，已按空值导入：\r\n  定额项目 的属性 名称（1 行）\r\n"
            "以下数值无法识别，已按空值导入：\r\n  清单表 的列 基价（1 行）\r\n    编码 A4-3 的属性 "
            "综合单价=“十元”\r\n"
            "  清单表 的列 汇总_综合单价（1 行）\r\n    编码 A4-3 的属性 综合单价=“十元”\r\n"
            "以下数值不是数字，已按原文导入：\r\n  清单表 的列 工程量（1 行）\r\n    编码 A4-3 的属性 "
            "工程量=“2+”\r\n");
}

// A quantity that is no number is kept as written and named by its quota; its standard quantity is
// what the formula gives (the quota's unit 10m3: a factor of 10).
TEST(QuotaRows, AQuantityThatIsNoNumberIsNamedAndGivesTheFormulasValue) {
  struct Case {
    const char* quantity;
    const char* standard;
  };
  for (const Case& test :
       {Case{"abc", "0.00000000"}, Case{"12 m3", "120.00000000"}, Case{"１２", "0.00000000"}}) {
    SCOPED_TRACE(test.quantity);
    Bill bill;
    bill.Import("<定额>" + Quota({{"工程量", test.quantity}}) + Quota({{"编码", "A4-4"}, {"工程量", "0.5"}}) +
                    "</定额>",
                1, 1);
    EXPECT_EQ(bill.Read({"编号", "工程量", "标准工程量"}),
              (Rows{{"A4-3", test.quantity, test.standard}, {"A4-4", "0.5", "5.00000000"}}));
    EXPECT_EQ(bill.unit.import().ImportReport.Report(),
              std::string("以下数值不是数字，已按原文导入：\r\n  清单表 的列 工程量（1 行）\r\n    编码 A4-3 "
                          "名称 垫层 的属性 工程量=“") +
                  test.quantity + "”\r\n");
  }
}

// A hostile quantity (a megabyte of "+1") is refused by the formula's length, not evaluated for
// minutes: it gives no standard quantity, and the text is kept and named by the quota with its start.
TEST(QuotaRows, AnOverlongQuantityIsReportedNotEvaluated) {
  Bill bill(BidFormMode::ImportTender);
  std::string quantity = "1";
  while (quantity.size() < (1u << 20)) quantity += "+1";
  bill.Import("<定额>" + Quota({{"工程量", quantity}}) + "</定额>", 1, 1);
  const Rows rows = bill.Read({"工程量", "标准工程量"});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0].size(), quantity.size());
  EXPECT_EQ(rows[0][1], "");
  EXPECT_EQ(bill.unit.import().ImportReport.Report(),
            "以下数值不是数字，已按原文导入：\r\n  清单表 的列 工程量（1 行）\r\n    编码 A4-3 名称 垫层 "
            "的属性 工程量=“" +
                quantity.substr(0, 100) + "…”\r\n");
}

}  // namespace
