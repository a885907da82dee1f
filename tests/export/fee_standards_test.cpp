// The fee-standard section and the fee-standard state it leaves for the later sections.
#include "export/fee_standards.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export/unit_fixture.h"
#include "export/unit_sections.h"
#include "export/xml_elements.h"
#include "fixtures/scripted_ui.h"
#include "platform/db/connection.h"
#include "platform/text.h"

namespace {

using xml_export::UnitContext;

class FeeStandardsTest : public ::testing::Test {
 protected:
  // The lookups chain: key 建筑 gives 1=建筑工程, the part after the equals sign is the name, that name
  // gives 建筑2013, and this gives library 45010101. The number before the equals sign does not
  // become the written ID. 安装工程 has no quota entry on purpose, so that the tests can see an
  // unmapped name.
  FeeStandardsTest() {
    fixture.Mapping("岚拓取费对应标准_一般计税法", "建筑", "1=建筑工程");
    fixture.Mapping("岚拓取费对应标准_一般计税法", "装饰", "装饰工程");
    fixture.Mapping("岚拓取费对应标准_一般计税法", "安装", "3=安装工程");
    fixture.Mapping("岚拓取费对应标准_一般计税法", "工程汇总", "9=汇总");
    fixture.Mapping("取费标准名称对应岚拓定额", "建筑工程", "建筑2013");
    fixture.Mapping("取费标准名称对应岚拓定额", "装饰工程", "建筑2013");
    fixture.Mapping("消耗量标准名称与编号对照表", "建筑2013", "45010101");
    fixture.Mapping("消耗量标准名称与编号对照表", "安装2015", "45030101");
  }

  // A unit with both databases; its fee tables (key, table, total of the last row or none for an
  // empty table) listed in 000.gc in the order given.
  struct FeeTable {
    std::string key;
    std::string table;
    double total;
  };
  void MakeUnit(const std::vector<FeeTable>& tables, std::string_view default_key, std::string_view unit = "11") {
    fixture.FeeSummary(unit);
    // This rule maps to 45030101, the library that a tender line with an unmapped name receives. A
    // standard taken from the unit's own tables gets an empty library instead.
    fixture.UnitIni("工程档案", "定额规则", "安装2015", unit);
    // An empty key leaves the entry out altogether, which is how a test sets up a unit without a
    // default.
    if (!default_key.empty()) fixture.UnitIni("默认取费表", "专业工程取费表", default_key, unit);
    platform::db::Connection work;
    work.open(fixture.UnitDir(unit) + "/工程库.DB");
    for (const FeeTable& table : tables) {
      fixture.UnitIni("专业工程取费表", table.key, table.table, unit);
      // One test passes a name containing quotes and semicolons, so the name has to be quoted
      // before it is joined into the SQL.
      const std::string name = platform::db::QuoteIdentifier(table.table);
      work.exec("CREATE TABLE " + name + "(Sort REAL, 费用 REAL)");
      // The total is the last row in Sort order, written first so that file order does not decide.
      work.execute("INSERT INTO " + name + " VALUES (9, ?), (1, 777)", {table.total});
    }
  }

  // Writes the unit's fee standards and keeps its context.
  std::string Write(BidFormMode mode, std::string_view unit = "11") {
    // The steps depend on each other: the context is prepared from the job, its databases are
    // opened, and only then can the section be written. Job, context and document are members that
    // each call replaces, so a test must check the state of one unit before it writes the next.
    job = fixture.Job(mode);
    context = xml_export::PrepareExportUnit(job, fixture.UnitDir(unit));
    EXPECT_TRUE(xml_export::OpenExportUnit(job, *context));
    document = platform::xml::Document::New();
    xml_export::WriteFeeStandards(job, *context, document.SetRoot("取费标准"));
    return xml_export::CanonicalDump(document.Root());
  }

  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const auto& line : context->fee_standards) lines.push_back(line.line);
    return lines;
  }

  export_test::UnitFixture fixture;
  xml_export::ExportContext job;
  // Members are destroyed in reverse order, so the context goes before the fixture whose unit
  // folder it was opened on.
  std::unique_ptr<UnitContext> context;
  platform::xml::Document document;
};

// A total of 0 drops 装饰, while -5 keeps 安装, so the rule is non-zero rather than positive. IDs
// count only the standards written, which makes 安装 number 2 and not 3.
TEST_F(FeeStandardsTest, OwnFeeTablesWithATotalAreNumberedInOrder) {
  MakeUnit({{"建筑", "专业_建筑", 1200}, {"装饰", "专业_装饰", 0}, {"安装", "专业_安装", -5}}, "");
  EXPECT_EQ(Write(BidFormMode::ControlPrice),
            "取费标准\n"
            "  取费标准明细 取费标准ID=\"1\" 取费标准名称=\"建筑工程\" 定额库号=\"45010101\" 是否默认取费=\"false\"\n"
            "  取费标准明细 取费标准ID=\"2\" 取费标准名称=\"安装工程\" 定额库号=\"\" 是否默认取费=\"false\"\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1=建筑工程|建筑", "2=安装工程|安装"}));
  // The table left out of the section is still kept here, so later lookups by key can find it.
  EXPECT_EQ(context->specialty_fee_tables.size(), 3u);
  EXPECT_EQ(context->QuotaLibraryOf(1), "45010101");
  EXPECT_EQ(context->default_fee_standard_id, 0);
}

TEST_F(FeeStandardsTest, ASummaryKeyHasNoNameAndAMissingTableIsPassedOver) {
  // The key has a mapping, 9=汇总, yet its name is written empty; it still takes an ID because its
  // total is 10.
  MakeUnit({{"工程汇总", "专业_汇总", 10}}, "");
  fixture.UnitIni("专业工程取费表", "装饰", "专业_不存在");
  EXPECT_EQ(Write(BidFormMode::Tender),
            "取费标准\n"
            "  取费标准明细 取费标准ID=\"1\" 取费标准名称=\"\" 定额库号=\"\" 是否默认取费=\"false\"\n");
}

TEST_F(FeeStandardsTest, ATableThatCannotBeOpenedShowsTheDatabaseMessage) {
  MakeUnit({{"建筑", "专业_建筑", 10}}, "");
  fixture.UnitIni("专业工程取费表", "装饰", "无序表");
  // The table exists but has no Sort column, so reading its rows in that order fails. The unit's
  // other table is still written.
  fixture.Work("CREATE TABLE 无序表(费用 REAL); INSERT INTO 无序表 VALUES (5)");
  fixtures::ScriptedUi ui;
  EXPECT_EQ(Write(BidFormMode::Tender),
            "取费标准\n"
            "  取费标准明细 取费标准ID=\"1\" 取费标准名称=\"建筑工程\" 定额库号=\"45010101\" 是否默认取费=\"false\"\n");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"打开库出错"});
}

TEST_F(FeeStandardsTest, ATableNamedWithQuotesSemicolonsAndBlanksIsReadAsOneTable) {
  // The double quote inside the name would end a quoted identifier early if it were not doubled.
  const std::string odd = "专业\"; DROP TABLE 费用_专业汇总表; -- 表";
  MakeUnit({{"建筑", odd, 300}}, "建筑");
  EXPECT_EQ(Write(BidFormMode::ControlPrice),
            "取费标准\n"
            "  取费标准明细 取费标准ID=\"1\" 取费标准名称=\"建筑工程\" 定额库号=\"45010101\" 是否默认取费=\"true\"\n");
  EXPECT_EQ(context->FeeTableOfKey("建筑"), odd);
}

// In a bid the tender's list decides: its IDs 2 and 5 are kept with their gap, and totals of 0 do
// not drop a line. 无名标准 has no quota entry, so its library comes from the unit's quota rule.
TEST_F(FeeStandardsTest, ABidWritesTheTenderListEvenWhenTheTablesAreEmpty) {
  MakeUnit({{"建筑", "专业_建筑", 0}, {"装饰", "专业_装饰", 0}}, "装饰");
  fixture.FeeList("2", "建筑工程|建筑");
  fixture.FeeList("5", "无名标准|装饰");
  EXPECT_EQ(Write(BidFormMode::Bid),
            "取费标准\n"
            "  取费标准明细 取费标准ID=\"2\" 取费标准名称=\"建筑工程\" 定额库号=\"45010101\" 是否默认取费=\"false\"\n"
            "  取费标准明细 取费标准ID=\"5\" 取费标准名称=\"无名标准\" 定额库号=\"45030101\" 是否默认取费=\"true\"\n");
  EXPECT_EQ(Lines(), (std::vector<std::string>{"2=建筑工程|建筑", "5=无名标准|装饰"}));
  EXPECT_EQ(context->default_fee_standard_id, 5);
  // The same unit exported as a control price lists its own tables: none holds an amount.
  EXPECT_EQ(Write(BidFormMode::ControlPrice), "取费标准\n");
  EXPECT_TRUE(Lines().empty());
}

// The default key is matched as a part of each key, so 建筑 also marks 建筑装饰. Each match overwrites
// the default ID, which ends as 2.
TEST_F(FeeStandardsTest, ADefaultKeyMarksEveryKeyHoldingItAndTheLaterWins) {
  MakeUnit({{"建筑", "专业_建筑", 1}, {"建筑装饰", "专业_建筑装饰", 2}}, "建筑");
  const std::string written = Write(BidFormMode::ControlPrice);
  EXPECT_NE(written.find("取费标准ID=\"1\" 取费标准名称=\"建筑工程\" 定额库号=\"45010101\" 是否默认取费=\"true\""),
            std::string::npos);
  EXPECT_NE(written.find("取费标准ID=\"2\" 取费标准名称=\"\" 定额库号=\"\" 是否默认取费=\"true\""), std::string::npos);
  EXPECT_EQ(context->default_fee_standard_id, 2);
}

TEST_F(FeeStandardsTest, TwoUnitsShareNoState) {
  MakeUnit({{"建筑", "专业_建筑", 1}}, "建筑", "11");
  fixture.FeeList("7", "建筑工程|建筑", "11");
  fixture.Summary("INSERT INTO 费用_专业汇总表 VALUES (1, '税金')", "11");
  MakeUnit({{"装饰", "专业_装饰", 3}}, "", "12");
  // Unit 11 goes first because it sets a default, a tender list and, through its 税金 row, the
  // simple tax method. Anything carried over would show in unit 12, which has none of these.
  Write(BidFormMode::Bid, "11");
  EXPECT_EQ(context->default_fee_standard_id, 7);
  EXPECT_EQ(context->tax_method_suffix, "_简易计税法");
  // Without a tender list, a bid falls back to the unit's own tables, numbered from 1.
  EXPECT_EQ(Write(BidFormMode::Bid, "12"),
            "取费标准\n"
            "  取费标准明细 取费标准ID=\"1\" 取费标准名称=\"装饰工程\" 定额库号=\"45010101\" 是否默认取费=\"false\"\n");
  EXPECT_EQ(context->default_fee_standard_id, 0);
  EXPECT_EQ(context->default_specialty_fee_table, "");
  EXPECT_EQ(context->tax_method_suffix, "_一般计税法");
  EXPECT_EQ(Lines(), std::vector<std::string>{"1=装饰工程|装饰"});
}

}  // namespace
