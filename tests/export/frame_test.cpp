// The frame every section writer shares: element and attribute order, the unit's preparation and its
// state, the fee-variable translation, the fee-standard match and the data error.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "export/unit_fixture.h"
#include "export/unit_sections.h"
#include "export/xml_elements.h"
#include "fixtures/scripted_ui.h"
#include "platform/shared_folders/paths.h"
#include "platform/xml.h"
#include "unitdata/unit_data.h"

namespace {

using xml_export::AddElementWithAttributes;
using xml_export::CanonicalDump;

// Exercises the shared export steps from single XML elements up to a whole unit document. A job
// holds the export's settings, PrepareExportUnit reads the unit's own settings into a context, and
// OpenExportUnit then opens the databases and fills in the state that depends on them. UnitRows
// reads columns from the row its data set stands on and turns failures into ExportDataError.
// FrameTest supplies the unit databases; the element and dump tests work on documents in memory.
TEST(AddElementWithAttributes, KeepsTheListedOrderWhateverTheSettingOrder) {
  auto document = platform::xml::Document::New();
  // Listed attributes are created empty at once, which fixes their order before values are set.
  // Names are trimmed and blank ones skipped, so six entries here give four attributes. 计税方式 is
  // not listed and therefore lands at the end.
  auto root = AddElementWithAttributes(document, {}, "建设项目", true, {"数据标准", " 文件类型 ", "", "  ", "项目编号", "项目名称"});
  root.SetAttribute("项目名称", "工程");
  root.SetAttribute("计税方式", "一般计税法");
  root.SetAttribute("数据标准", "1.0");
  auto info = AddElementWithAttributes(document, root, "招标信息", false, {"招标人"});
  EXPECT_EQ(CanonicalDump(document.Root()),
            "建设项目 数据标准=\"1.0\" 文件类型=\"\" 项目编号=\"\" 项目名称=\"工程\" 计税方式=\"一般计税法\"\n"
            "  招标信息 招标人=\"\"\n");
  EXPECT_EQ(info.Parent().Name(), "建设项目");

  // An empty element name yields a null element and leaves the parent untouched: 招标信息 remains the
  // one child.
  EXPECT_TRUE(AddElementWithAttributes(document, root, "", false, {"a"}).IsNull());
  EXPECT_EQ(root.ChildCount(), 1u);
}

TEST(CanonicalDump, WritesQuotesAndLineBreaksVisibly) {
  auto document = platform::xml::Document::New();
  auto root = document.SetRoot("a");
  // Line breaks in a value are dumped as visible escapes, so each element keeps to one line and
  // the indentation alone shows the nesting.
  root.SetAttribute("名称", "x\"y\r\nz");
  root.AddChild("b").AddChild("c");
  EXPECT_EQ(CanonicalDump(root), "a 名称=\"x&quot;y\\r\\nz\"\n  b\n    c\n");
  EXPECT_EQ(CanonicalDump({}), "");
}

class FrameTest : public ::testing::Test {
 protected:
  // A unit with both databases and nothing else.
  void MakeUnit(std::string_view unit = "11") {
    // A single column is enough: the table is there to make the work database exist, and
    // FeeSummary does the same for the summary database.
    fixture.Work("CREATE TABLE 清单表(Sort REAL)", unit);
    fixture.FeeSummary(unit);
  }
  // Unit 51 of a bid export with its work database made by the SQL and opened for reading.
  std::unique_ptr<xml_export::UnitContext> OpenWorkDb(const char* sql) {
    // The SQL has to run first, because a read-only open needs an existing file. The work database
    // is opened directly instead of through OpenExportUnit, as this unit is given no summary
    // database.
    fixture.Work(sql, "51");
    auto unit = xml_export::PrepareExportUnit(fixture.Job(BidFormMode::Bid), fixture.UnitDir("51"));
    unit->work_db.open(unit->WorkDbFile(), platform::db::OpenMode::kReadOnly);
    return unit;
  }
  export_test::UnitFixture fixture;
};

TEST_F(FrameTest, QuotaLibraryComesFromTheMappingElseTheDefaultNumber) {
  fixture.Mapping("消耗量标准名称与编号对照表", "建筑2013", "45010101");
  fixture.UnitIni("工程档案", "定额规则", "建筑2013", "11");
  // No mapping entry is made for 园林2099, so unit 12 ends up with the default number 11010105,
  // while unit 11 gets the mapped 45010101.
  fixture.UnitIni("工程档案", "定额规则", "园林2099", "12");
  const auto job = fixture.Job(BidFormMode::ControlPrice);
  auto listed = xml_export::PrepareExportUnit(job, fixture.UnitDir("11"));
  EXPECT_EQ(listed->quota_rule_name, "建筑2013");
  EXPECT_EQ(listed->quota_library_no, "45010101");
  EXPECT_EQ(listed->unit_no, "11");
  EXPECT_EQ(xml_export::PrepareExportUnit(job, fixture.UnitDir("12"))->quota_library_no, "11010105");
}

TEST_F(FrameTest, UnitHasGfOnlyInABidExportOfAUnitWithTheFile) {
  MakeUnit();
  fixture.FeeList("1", "建筑工程|建筑");
  // The fee list stays in place for all three modes, so the flag can differ only through the mode.
  for (BidFormMode mode : {BidFormMode::Bid, BidFormMode::Tender, BidFormMode::ControlPrice}) {
    const auto job = fixture.Job(mode);
    auto unit = xml_export::PrepareExportUnit(job, fixture.UnitDir());
    ASSERT_TRUE(xml_export::OpenExportUnit(job, *unit));
    EXPECT_EQ(unit->unit_has_gf, mode == BidFormMode::Bid);
  }
}

TEST_F(FrameTest, WritesTheElevenSectionsInOrder) {
  MakeUnit();
  // The bill tables every export reads whole are there (empty); the other sections' tables are missing:
  // their messages are not looked at here.
  fixture.Summary("CREATE TABLE 预算_分部和措施表(Sort REAL); CREATE TABLE 预算_税前表(Sort REAL)");
  fixtures::ScriptedUi ui;
  platform::xml::Document document;
  // The tables left out cost their sections content but do not stop the export: the result still
  // counts as written and every section element is present.
  ASSERT_TRUE(xml_export::ExportUnitDocument(fixture.Job(BidFormMode::Tender), fixture.UnitDir(), document).written);
  std::vector<std::string> names;
  for (auto child : document.Root().Children()) names.emplace_back(child.Name());
  EXPECT_EQ(names, (std::vector<std::string>{"取费标准", "费用汇总", "分部分项", "措施项目", "其他项目", "计日工",
                                             "工料机汇总", "甲方指定评标材料", "甲方指定暂估价材料",
                                             "发包人提供材料和工程设备一览表", "承包人提供主要材料和工程设备"}));
}

TEST_F(FrameTest, AMissingDatabaseShowsItsMessageWritesNoSectionAndCreatesNoFile) {
  struct Case {
    bool work_db;
    bool summary_db;
    const char* message;
  };
  const Case cases[] = {{false, true, "单位工程库打开失败，请尝试重新计算！"},
                        {true, false, "单位工程汇总库打开失败，请尝试重新计算！"}};
  int n = 0;
  for (const Case& c : cases) {
    // Each case gets its own unit, 21 and then 22, so a database made for the first cannot satisfy
    // the second.
    const std::string unit = "2" + std::to_string(++n);
    if (c.work_db) fixture.Work("CREATE TABLE 清单表(Sort REAL)", unit);
    if (c.summary_db) fixture.FeeSummary(unit);
    fixtures::ScriptedUi ui;
    const auto job = fixture.Job(BidFormMode::Bid);
    auto unit_context = xml_export::PrepareExportUnit(job, fixture.UnitDir(unit));
    auto document = platform::xml::Document::New();
    auto element = document.SetRoot("单位工程");
    EXPECT_FALSE(xml_export::WriteUnitSections(job, *unit_context, element)) << c.message;
    // The failure has to come before the first section is added, or the caller would be left with
    // a half-filled element.
    EXPECT_EQ(element.ChildCount(), 0u);
    EXPECT_EQ(ui.Messages(), std::vector<std::string>{c.message});
    // Looks for the database this case did not make: with a work database present that is 汇总库.DB,
    // otherwise 工程库.DB.
    EXPECT_FALSE(std::filesystem::exists(fixture.UnitDir(unit) + (c.work_db ? "/汇总库.DB" : "/工程库.DB")));
  }
}

TEST_F(FrameTest, TaxMethodSuffixAndFeeVariablesFollowTheUnit) {
  fixture.Mapping("费用变量表_一般计税法", "分部分项工程费", "FBFXHJ");
  fixture.Mapping("费用变量表_简易计税法", "分部分项工程费", "FBFXHJ_JY");
  MakeUnit("11");
  MakeUnit("12");
  // This row is the one difference between the two units. A 税金 row, matched despite its blanks,
  // puts unit 12 under 简易计税法; unit 11 without it falls under 一般计税法.
  fixture.Summary("INSERT INTO 费用_专业汇总表 VALUES (1, ' 税金 ')", "12");
  const auto job = fixture.Job(BidFormMode::ControlPrice);
  struct Case {
    const char* unit;
    const char* suffix;
    const char* translated;
  };
  for (const Case c : {Case{"11", "_一般计税法", "FBFXHJ"}, Case{"12", "_简易计税法", "FBFXHJ_JY"}}) {
    auto unit = xml_export::PrepareExportUnit(job, fixture.UnitDir(c.unit));
    ASSERT_TRUE(xml_export::OpenExportUnit(job, *unit));
    EXPECT_EQ(unit->tax_method_suffix, c.suffix);
    // The unit's suffix selects which 费用变量表 mapping is searched, so one name gives FBFXHJ in unit
    // 11 and FBFXHJ_JY in unit 12. The name is trimmed first, and an unlisted name gives an empty
    // string.
    EXPECT_EQ(xml_export::TranslateFeeVariable(job, *unit, "  分部分项工程费 "), c.translated);
    EXPECT_EQ(xml_export::TranslateFeeVariable(job, *unit, "人工费"), "");
  }
}

TEST_F(FrameTest, AFormulaThatDoesNotEvaluateNamesUnitTableRowAndFormula) {
  auto unit = OpenWorkDb(
      "CREATE TABLE 费用_总价措施表专业(Sort REAL, 系统计算式 TEXT, 费用 REAL);"
      "INSERT INTO 费用_总价措施表专业 VALUES (1, '100*2%', 2), (2, '3+', 0), (3, 'A*2%', 1);");
  platform::db::DataSet rows;
  rows.open_table(unit->work_db, "费用_总价措施表专业", "Sort");
  // The reader holds no row of its own: each step of the data set changes what it reads. The table
  // name passed here is the one that appears in its errors.
  const xml_export::UnitRows reader(*unit, rows, "费用_总价措施表专业");
  rows.first();
  // The base is the formula without its rate: 100*2% gives 100, written with two decimals.
  EXPECT_EQ(xml_export::SystemFormulaBase(reader, reader.Text("系统计算式")), "100.00");
  rows.next();
  EXPECT_THROW(xml_export::SystemFormulaBase(reader, reader.Text("系统计算式")), xml_export::ExportDataError);
  rows.next();
  try {
    xml_export::SystemFormulaBase(reader, reader.Text("系统计算式"));
    FAIL() << "no error";
  } catch (const xml_export::ExportDataError& error) {
    // A search from position 0 that returns 0 means the message starts with this text; whatever
    // follows it is left open.
    EXPECT_EQ(std::string(error.what()).rfind("单位工程 51：费用_总价措施表专业 第 3 行计算式“A*2%”无法计算", 0), 0u)
        << error.what();
  }
  EXPECT_THROW(reader.Text("计算基础"), xml_export::ExportDataError);
}

// A column read by its kept position must follow the rows when they are opened again with other
// columns, and a column the new rows lack raises at the row that reads it, as reading it by name does,
// naming the table's database file.
TEST_F(FrameTest, AKeptColumnPositionFollowsTheRowsWhenTheyAreOpenedAgain) {
  auto unit = OpenWorkDb(
      "CREATE TABLE 清单表(Sort REAL, 编号 TEXT, 名称 TEXT);"
      "INSERT INTO 清单表 VALUES (1, '010101001', '平整场地'), (2, '010101002', '挖土方');");
  platform::db::DataSet rows;
  // Built before any rows are opened, the reader has to look at the columns at the time of each
  // read.
  const xml_export::UnitRows reader(*unit, rows, "清单表");
  const xml_export::UnitColumn name("名称");
  rows.open_table(unit->work_db, "清单表", "Sort");
  rows.last();
  EXPECT_EQ(reader.Text(name), "挖土方");
  // 名称 stood third in the table and stands second here, under swapped aliases. A position kept
  // from the first opening would point past the two columns; finding it again gives the first
  // row's code.
  rows.open(unit->work_db, "SELECT 名称 AS 编号, 编号 AS 名称 FROM 清单表 ORDER BY Sort");
  EXPECT_EQ(reader.Text(name), "010101001");
  rows.open(unit->work_db, "SELECT 编号 FROM 清单表 ORDER BY Sort");
  // Asking whether the column exists must not raise; the error is left to the read below.
  EXPECT_FALSE(reader.Has(name));
  rows.next();
  try {
    reader.Text(name);
    FAIL() << "no error";
  } catch (const xml_export::ExportDataError& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with("数据库出错（单位工程 51：")) << message;
    EXPECT_TRUE(
        message.ends_with(platform::ShownPath(unit->work_db.shown_file()) + "）：表 清单表 缺少列 名称"))
        << message;
  }
}

TEST(NamesFeeStandard, MatchesTheKeyOrTheSectionNameTheImportWrote) {
  export_test::UnitFixture fixture;
  // The two mappings are chained: 建筑工程 leads to 建筑单价, and that to 建筑工程段. This is how a section
  // name matches although it is neither the line's name nor its key.
  fixture.Mapping("取费标准对应岚拓单价取费", "建筑工程", "建筑单价");
  fixture.Mapping("岚拓取费对应岚拓段名", "建筑单价", "建筑工程段");
  const auto job = fixture.Job(BidFormMode::Bid);
  const auto line = xml_export::ParseFeeStandardLine("2=建筑工程| 建筑 ");
  EXPECT_EQ(line.id, 2);
  EXPECT_EQ(line.name, "建筑工程");
  EXPECT_EQ(line.fee_table_key, "建筑");
  struct Case {
    const char* name;
    bool matches;
  };
  // The line's own name, 建筑工程, is not a match; the key and the mapped section name are. Blanks
  // around a name are ignored, and an empty name matches nothing.
  for (const Case c : {Case{"建筑", true}, Case{" 建筑 ", true}, Case{"建筑工程段", true}, Case{"建筑工程", false},
                       Case{"", false}, Case{"装饰", false}}) {
    EXPECT_EQ(xml_export::NamesFeeStandard(job, line, c.name), c.matches) << c.name;
  }
  // Without a bar nothing is split off: the whole line, x= included, becomes the key, while the ID
  // falls back to 0 and the name stays empty.
  const auto bare = xml_export::ParseFeeStandardLine("x=无竖线");
  EXPECT_EQ(bare.id, 0);
  EXPECT_EQ(bare.name, "");
  EXPECT_EQ(bare.fee_table_key, "x=无竖线");
}

}  // namespace
