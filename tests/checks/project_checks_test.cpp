/*
 * Runs the project's item-code, quantity-decimal and material checks, and the run that joins them,
 * on small databases built in a scratch folder. The helpers write bill tables and a project tree
 * into one summary database, and unit data into a database of its own; the check is then called on
 * a connection opened once the data is there. A check answers in two ways: its bool says whether
 * it could run, its report text what it found, empty meaning nothing. The shared `ui` captures
 * messages and report forms, and a form or question has to be scripted before the run that shows
 * it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checks/project/project_checks.h"
#include "common/db_helpers.h"
#include "common/ini.h"
#include "common/settings.h"
#include "common/table_defs.h"
#include "fixtures/db_test_support.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "report_capture.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"
#include "unitdata/unit_data.h"

namespace {

using namespace checks::project;
using platform::db::Connection;
using platform::db::Value;

// A project folder with its 汇总库.DB, and the host's mapping file allowing 2 decimals for m3.
class ProjectChecks : public ::testing::Test {
 protected:
  // The checks look up the mapping file under the host's folder, so that folder has to point at
  // the scratch folder before a check runs. The summary file starts with no bytes and gains its
  // tables from ItemTable and Tree.
  void SetUp() override {
    SetHostExeFolder(folder.text());
    std::filesystem::create_directories(folder.path() / "集成工具");
    IniWriteString(folder / "集成工具/GxZb.QnSys", "工程量类型", "m3", "2");
    summary_file = folder / "P1/汇总库.DB";
    fixtures::WriteFile(summary_file, "");
  }
  void TearDown() override { SetHostExeFolder(""); }

  // Rows of 预算_分部和措施表 or 预算_税前表: Sort, Mark, 序号, 编号, 名称, 单位, 工程量.
  void ItemTable(std::string_view table, const std::vector<std::vector<Value>>& rows) {
    ASSERT_TRUE(DbCreateTable(summary_file, table, DivisionSummarySpecs()));
    Connection db;
    db.open(summary_file);
    for (const auto& row : rows) {
      // A table name cannot be bound as a parameter, so it is quoted into the text while the
      // values are bound. A row must hold seven values, or it would be read past its end.
      db.execute("INSERT INTO " + platform::db::QuoteIdentifier(table) +
                     " (Sort, Mark, 序号, 编号, 名称, 单位, 工程量) VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {row[0], row[1], row[2], row[3], row[4], row[5], row[6]});
    }
  }

  std::string ItemCodeReport(bool expect_ran = true) {
    Connection db;
    db.open(summary_file);
    // The start value shows whether the check writes the report itself: a check that left it
    // untouched would fail the comparison with "".
    std::string report = "stale";
    EXPECT_EQ(CheckItemCodes(db, folder / "P1", "预算_分部和措施表", report), expect_ran);
    return report;
  }

  fixtures::ScratchFolder folder;
  checks_test::ReportCapture ui;
  std::string summary_file;
};

// Builds an item row in the column order of ItemTable. The defaults, m3 and quantity 1, give no
// decimal finding, so a test that sets only number and code sees code findings alone.
std::vector<Value> Item(double sort, const char* seq, const char* code, const char* unit = "m3", double quantity = 1) {
  return {sort, "项", seq, code, "项目", unit, quantity};
}
// A header row gives its name to the items sorted after it, up to the next header; the reports
// show that name in 【】.
std::vector<Value> UnitHeader(double sort, const char* name) { return {sort, "工程", nullptr, "", name, "", nullptr}; }

TEST_F(ProjectChecks, ItemCodesDuplicatesLengthsAndDecimals) {
  // Codes must be unique within a unit but across both bills: 010101001001 stands once in each
  // bill of 一号楼 and is reported, while its use in 二号楼 is not. The 16-character code passes the
  // length test; the 11-character code, the empty code and A01010100100, which has 12 characters
  // but starts with a letter, fail it. 01B and 01b give neither a duplicate nor a length line, nor
  // does 99, whose 序号 is empty.
  ItemTable("预算_分部和措施表", {UnitHeader(1, "一号楼"), Item(2, "1", "010101001001", "m3", 10.5),
                                Item(3, "2", "1234010101001001"), Item(4, "3", "01010100100"),
                                Item(5, "4", "A01010100100"), Item(6, "5", "01B"), Item(7, "6", "01b"), Item(8, "7", ""),
                                Item(9, "", "99"), Item(10, "8", "010101002001", "m3", 1.234),
                                Item(11, "9", "010101002001", "m3", 2.345), UnitHeader(12, "二号楼"),
                                Item(13, "1", "010101001001")});
  ItemTable("预算_税前表", {UnitHeader(1, "一号楼"), Item(2, "1", "010101001001")});
  const std::string before = fixtures::ReadFile(summary_file);
  // Both 1.234 and 2.345 have three decimals where m3 allows two, yet the line for
  // 010101002001(m3) comes once. The closing warning goes with the duplicates: a report holding
  // only a decimal finding ends without it.
  EXPECT_EQ(ItemCodeReport(),
            "【一号楼】 单位工程重复项目编码:010101001001\r\n"
            "【一号楼】 单位工程重复项目编码:010101002001\r\n"
            "\r\n"
            "【一号楼】 单位工程:01010100100：清单项目编码必须是12位，请检查！\r\n"
            "【一号楼】 单位工程:A01010100100：清单项目编码必须是12位，请检查！\r\n"
            "【一号楼】 单位工程:：清单项目编码必须是12位，请检查！\r\n"
            "【一号楼】 单位工程:010101002001(m3)应取 2 位小数\r\n"
            "\r\n\r\n\r\n\r\n\r\n\r\n警告：工程的清单编码必须唯一，请返回修改！");
  EXPECT_EQ(fixtures::ReadFile(summary_file), before) << "the project summary database is only read";
  EXPECT_TRUE(ui.Messages().empty());
}

// The decimal finding for a unit in any letter case, and for a small quantity read in its plain form.
TEST_F(ProjectChecks, QuantityDecimalFindingOfOneItem) {
  struct Case {
    const char* unit;
    double quantity;
    const char* report;
  };
  // 0.00005 is the delicate case: in exponent form, 5e-05, it would show no decimals to count,
  // while its plain form has five. The report repeats the unit as the bill writes it, M3 or m3.
  const Case cases[] = {
      {"M3", 1.234, "\r\n【一号楼】 单位工程:010101001001(M3)应取 2 位小数\r\n"},
      {"m3", 0.00005, "\r\n【一号楼】 单位工程:010101001001(m3)应取 2 位小数\r\n"},
      {"M3", 1.23, ""},
      {"m3", 0.5, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit + std::string(" ") + std::to_string(c.quantity));
    Connection db;
    db.open(summary_file);
    db.exec("DROP TABLE IF EXISTS 预算_分部和措施表; DROP TABLE IF EXISTS 预算_税前表");
    db.close();
    ItemTable("预算_分部和措施表",
              {UnitHeader(1, "一号楼"), Item(2, "1", "010101001001", c.unit, c.quantity)});
    // The pre-tax bill has no rows but must exist, since a missing bill ends the check with an
    // empty report and the two findings would be lost.
    ItemTable("预算_税前表", {});
    EXPECT_EQ(ItemCodeReport(), c.report);
  }
}

TEST_F(ProjectChecks, ItemCodesOfAnotherTableName) {
  ItemTable("预算_分部和措施表", {UnitHeader(1, "一号楼"), Item(2, "1", "01"), Item(3, "2", "01")});
  Connection db;
  db.open(summary_file);
  std::string report = "stale";
  // The pre-tax table was not created here, so an empty report without a message shows that the
  // check does not try to open it when given this name, nor does it report the duplicate 01 in the
  // other bill.
  EXPECT_TRUE(CheckItemCodes(db, folder / "P1", "预算_税前表", report));
  EXPECT_EQ(report, "");
  EXPECT_TRUE(ui.Messages().empty());
}

// Either bill missing: "打开库出错" names it, and the check ends with an empty report that lets the
// export go on, even where the other bill holds findings.
TEST_F(ProjectChecks, ItemCodesWithoutEitherBillEndEmpty) {
  const std::vector<Value> duplicate[] = {UnitHeader(1, "一号楼"), Item(2, "1", "01"), Item(3, "2", "01")};
  for (const char* missing : {"预算_税前表", "预算_分部和措施表"}) {
    SCOPED_TRACE(missing);
    {
      Connection db;
      db.open(summary_file);
      db.exec("DROP TABLE IF EXISTS 预算_分部和措施表; DROP TABLE IF EXISTS 预算_税前表");
    }
    for (const char* table : {"预算_分部和措施表", "预算_税前表"})
      if (std::string_view(table) != missing) ItemTable(table, {std::begin(duplicate), std::end(duplicate)});
    // Created after the tables are written, so that the one message counted below comes from the
    // check.
    const DbOpenFailuresKept failures;
    EXPECT_EQ(ItemCodeReport(), "");
    ASSERT_EQ(failures.messages().size(), 1u);
    EXPECT_EQ(failures.messages()[0], DbOpenFailureText("打开库出错", summary_file, missing));
  }
}

// The result is the number of decimals allowed when the quantity has more, and -1 when there is
// nothing to report: 1.234 m3 gives 2, 1.5 m3 gives -1. A unit with no entry, such as 个, has no
// limit.
TEST_F(ProjectChecks, QuantityDecimalsLimit) {
  struct Case {
    const char* unit;
    const char* quantity;
    int limit;
  };
  // This entry is not a number and reads as 0, so 1.5 t gives the limit 0 while a whole 1 passes.
  IniWriteString(folder / "集成工具/GxZb.QnSys", "工程量类型", "t", "x");
  // Units are looked up as an INI read looks up a key: without regard to ASCII case.
  const Case cases[] = {{"m3", "1.234", 2}, {"m3", "1.5", -1}, {"m3", "12", -1},
                        {"t", "1.5", 0},    {"t", "1", -1},    {"个", "1.2345", -1},
                        {"M3", "1.234", 2}, {"M3", "1.5", -1}, {"T", "1.5", 0}};
  for (const Case& c : cases) EXPECT_EQ(QuantityDecimalsLimit(c.unit, c.quantity), c.limit) << c.unit << " " << c.quantity;
}

// A project tree and unit databases for the material checks.
class MaterialChecks : public ProjectChecks {
 protected:
  // The table is created without IF NOT EXISTS, so a test can call this once. The 工程号 is also the
  // name of the unit's folder under P1, where UnitDb puts its file.
  void Tree(const std::vector<std::pair<std::string, std::string>>& units) {
    Connection db;
    db.open(summary_file);
    db.exec("CREATE TABLE 项目_工程项目 (Sort REAL, 工程号 TEXT, 工程名称 TEXT)");
    double sort = 0;
    for (const auto& [number, name] : units)
      db.execute("INSERT INTO 项目_工程项目 VALUES (?, ?, ?)", {++sort, number, name});
  }
  // 工料机 rows: Mark, 供应方, 输出, 编号, 名称; other-item names: 其他_暂列表 and 其他_专业表.
  void UnitDb(const std::string& number, const std::vector<std::vector<Value>>& resources,
              const std::vector<const char*>& provisional_sums = {}, const std::vector<const char*>& specialty = {}) {
    const std::string file = folder / ("P1/" + number + "/工程库.DB");
    fixtures::WriteFile(file, "");
    Connection db;
    db.open(file);
    db.exec("CREATE TABLE 工料机 (Sort REAL, Mark TEXT, 供应方 TEXT, 输出 BOOLEAN, 编号 TEXT, 名称 TEXT)");
    double sort = 0;
    for (const auto& row : resources)
      db.execute("INSERT INTO 工料机 VALUES (?, ?, ?, ?, ?, ?)", {++sort, row[0], row[1], row[2], row[3], row[4]});
    for (const char* table : {"其他_暂列表", "其他_专业表"}) {
      db.exec(std::string("CREATE TABLE ") + table + " (Sort REAL, Mark TEXT, 名称 TEXT)");
      for (const char* name : std::string(table) == "其他_暂列表" ? provisional_sums : specialty)
        db.execute(std::string("INSERT INTO ") + table + " VALUES (?, ?, ?)", {++sort, "", name});
    }
  }
  std::string Run(bool (*check)(Connection&, std::string_view, std::string&), bool expect_ran = true) {
    Connection db;
    db.open(summary_file);
    std::string report = "stale";
    EXPECT_EQ(check(db, folder / "P1", report), expect_ran);
    return report;
  }
};

TEST_F(MaterialChecks, DuplicatesAndProvisionalMaterialsPerUnitAndTable) {
  // The entry with an empty number is passed over, and so is unit 3, which has no database;
  // neither brings a message.
  Tree({{"1", "一号楼"}, {"", "单项"}, {"2", "二号楼"}, {"3", "没有库"}});
  UnitDb("1",
         {{"材料", "乙供", 1, "C1", "水泥"},
          {"材料", "乙供", 1, " C1", "水泥2"},
          {"材料", "乙供", 1, "c1", "水泥3"},
          {"材料", "甲供", 1, "C1", "水泥"},
          {"人工", "乙供", 1, "C1", "水泥"},
          {"配比", "乙供", 1, "C1", "水泥"},
          {"材料", "乙供", 0, "C1", "水泥"},
          {"材料", "乙供", 1, "C1", "水泥4"},
          {"材料", "乙供暂估", 1, "Z1", "钢筋"},
          {"材料", "甲供暂估", 1, "Z1", "钢筋2"},
          {"材料", "甲供暂估", 1, "", "钢筋2"}},
         {"暂列A", "暂列A"}, {"专业B", "专业B"});
  UnitDb("2", {{"材料", "乙供", 1, "C1", "水泥"}, {"材料", "乙供", 1, "X1", "砂"}, {"材料", "乙供", 1, "X2", "砂 "}});
  // Six rows of unit 1 carry exactly C1, which would be five repeats if all counted; two lines are
  // expected, so some of the rows that differ in Mark, 供应方 or 输出 are kept out. C1 in unit 2 is no
  // repeat, as units are compared apart. 砂 with and without a trailing space counts as one name.
  // Z1 is absent because provisional materials belong to the next check.
  EXPECT_EQ(Run(CheckMaterialDuplicates),
            "主要材料：\r\n"
            "一号楼：C1 ...材料编码重复\r\n"
            "一号楼：C1 ...材料编码重复\r\n"
            "其他项目：\r\n"
            "一号楼：暂列A ...【其他项目】暂列金额名称重复\r\n"
            "一号楼：专业B ...【其他项目】专业工程暂估价名称重复\r\n"
            "主要材料：\r\n"
            "二号楼：砂 ...材料名称重复\r\n"
            "\r\n[提示]: 电子评标要求材料名称唯一、编码唯一，请返回工程修改!\r\n\r\n");
  // 乙供暂估 and 甲供暂估 are compared together, so Z1 repeats. The row with an empty code repeats the
  // name 钢筋2 and still adds no line.
  EXPECT_EQ(Run(CheckProvisionalMaterials), "一号楼：Z1 ...材料编码重复\r\n");
  EXPECT_TRUE(ui.Messages().empty());
}

TEST_F(MaterialChecks, AProjectWithoutFindings) {
  Tree({{"1", "一号楼"}});
  UnitDb("1", {{"材料", "乙供", 1, "C1", "水泥"}});
  EXPECT_EQ(Run(CheckMaterialDuplicates), "");
  EXPECT_EQ(Run(CheckProvisionalMaterials), "");
}

TEST_F(MaterialChecks, AUnitNumberThatIsNoFolderNameIsNeverOpened) {
  // Joined to the project folder, ../P1 would climb out of it. The check refuses the number and
  // returns false, so the empty report cannot be taken for a pass.
  Tree({{"../P1", "外面"}});
  EXPECT_EQ(Run(CheckMaterialDuplicates, false), "");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].find("../P1"), std::string::npos);
}

// As the export's reader passes them over: the report stays empty and the message names what could not
// be opened.
TEST_F(MaterialChecks, AnUnreadableTreeOrUnitDatabaseIsPassedOverAndNamed) {
  const DbOpenFailuresKept kept;
  // This run has to come before Tree, as it needs the table to be missing. `kept` spans both runs,
  // so message 0 belongs to this one and message 1 to the unreadable unit file.
  EXPECT_EQ(Run(CheckProvisionalMaterials), "");  // no 项目_工程项目
  Tree({{"1", "一号楼"}});
  fixtures::WriteFile(folder / "P1/1/工程库.DB", "not a database at all, just text that is long enough to matter");
  EXPECT_EQ(Run(CheckMaterialDuplicates), "");
  ASSERT_EQ(kept.messages().size(), 2u);
  EXPECT_NE(kept.messages()[0].find("汇总库.DB，表“项目_工程项目”）"), std::string::npos)
      << kept.messages()[0];
  EXPECT_NE(kept.messages()[1].find("打开库出错（单位工程 1："), std::string::npos) << kept.messages()[1];
  EXPECT_NE(kept.messages()[1].find("/P1/1/工程库.DB）"), std::string::npos) << kept.messages()[1];
  EXPECT_EQ(ui.Messages(), kept.messages());
}

// A table that exists but cannot be read (a damaged page) is passed over after "打开库出错" naming the
// unit, its file and the table, once; the unit's other tables and the other units are still checked.
TEST_F(MaterialChecks, ATableThatCannotBeReadIsPassedOverAndTheCheckGoesOn) {
  Tree({{"1", "一号楼"}, {"2", "二号楼"}});
  // Each unit repeats a main material's code (C) and a provisional material's code (Z).
  for (const std::string number : {"1", "2"}) {
    UnitDb(number,
           {{"材料", "乙供", 1, "C" + number, "砂"},
            {"材料", "乙供", 1, "C" + number, "砂2"},
            {"材料", "乙供暂估", 1, "Z" + number, "钢筋"},
            {"材料", "乙供暂估", 1, "Z" + number, "钢筋2"}},
           {"暂列A", "暂列A"});
  }
  // The damage is done after UnitDb has closed its connection. 其他_暂列表 stays readable, and its
  // repeated 暂列A shows that the check went on within unit 1.
  dbtest::DamageTablePage(folder / "P1/1/工程库.DB", "工料机");
  for (const bool duplicates : {true, false}) {
    SCOPED_TRACE(duplicates ? "duplicates" : "provisional materials");
    const DbOpenFailuresKept kept;
    const std::string report = Run(duplicates ? CheckMaterialDuplicates : CheckProvisionalMaterials);
    const std::string code = duplicates ? "C" : "Z";
    EXPECT_EQ(report.find("一号楼：" + code), std::string::npos) << report;
    EXPECT_NE(report.find("二号楼：" + code + "2 ...材料编码重复"), std::string::npos) << report;
    // CheckProvisionalMaterials does not report other items, so the 暂列A line is expected in one
    // round only.
    if (duplicates) {
      EXPECT_NE(report.find("一号楼：暂列A ...【其他项目】暂列金额名称重复"), std::string::npos) << report;
    }
    ASSERT_EQ(kept.messages().size(), 1u);
    EXPECT_TRUE(kept.messages()[0].starts_with("打开库出错（单位工程 1：")) << kept.messages()[0];
    EXPECT_TRUE(kept.messages()[0].ends_with("/P1/1/工程库.DB，表“工料机”）：数据库文件已损坏")) << kept.messages()[0];
  }
}

// A column a table lacks raises the data's error from the check; the command line's run shows it and
// counts the check as not run.
TEST_F(MaterialChecks, AMissingColumnRaisesTheDataError) {
  // Both bills exist, though empty, so that RunProjectChecks adds no open-failure message of its
  // own; the list of messages is compared whole at the end.
  ItemTable("预算_分部和措施表", {});
  ItemTable("预算_税前表", {});
  Tree({{"1", "一号楼"}});
  UnitDb("1", {{"材料", "乙供", 1, "C1", "水泥"}});
  {
    Connection unit;
    unit.open(folder / "P1/1/工程库.DB");
    unit.exec("ALTER TABLE 工料机 DROP COLUMN 输出");
  }
  Connection db;
  db.open(summary_file);
  std::string report;
  EXPECT_THROW(CheckMaterialDuplicates(db, folder / "P1", report), xml_export::ExportDataError);
  EXPECT_EQ(RunProjectChecks(db, folder / "P1", {.as_export = false}), ProjectChecksOutcome::kNotRun);
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"数据库出错（单位工程 1：" +
                                                     platform::ShownPath(folder / "P1/1/工程库.DB") +
                                                     "）：表 工料机 缺少列 输出"});
}

TEST_F(MaterialChecks, TheExportShowsEachReportUnderItsHeadingAndStopsOrAsks) {
  using platform::ui::Answer;
  ItemTable("预算_分部和措施表", {UnitHeader(1, "一号楼"), Item(2, "1", "010101001001")});
  ItemTable("预算_税前表", {});
  Tree({{"1", "一号楼"}});
  UnitDb("1", {{"材料", "乙供暂估", 1, "Z1", "钢筋"}, {"材料", "甲供暂估", 1, "Z1", "钢筋2"}});
  Connection db;
  db.open(summary_file);
  // The answer decides the outcome: yes gives kPassed although a finding was shown, no gives
  // kFindings. Form and question are scripted anew in each round because each run uses them up.
  for (const Answer answer : {Answer::kYes, Answer::kNo}) {
    ui.reports.clear();
    ui.ExpectForm("TFormChRe", {"SpeedButton1"});
    ui.ExpectQuestion("是否继续导出招标文件？", answer);
    EXPECT_EQ(RunProjectChecks(db, folder / "P1"),
              answer == Answer::kYes ? ProjectChecksOutcome::kPassed : ProjectChecksOutcome::kFindings);
    EXPECT_EQ(ui.reports, std::vector<std::string>({"\r\n甲方指定暂估价材料编码或名称有重复，请检查：\r\n一号楼：Z1 ...材料编码重复\r\n"}));
  }

  // An item-code finding stops the export before the material checks; the command line shows all.
  ItemTable("预算_分部和措施表", {UnitHeader(1, "一号楼"), Item(2, "1", "0101")});
  db.open(summary_file);
  ui.reports.clear();
  ui.ExpectForm("TFormChRe", {"SpeedButton1"});
  EXPECT_EQ(RunProjectChecks(db, folder / "P1"), ProjectChecksOutcome::kFindings);
  ASSERT_EQ(ui.reports.size(), 1u);
  EXPECT_EQ(ui.reports[0], "分部和措施清单：\r\n\r\n【一号楼】 单位工程:0101：清单项目编码必须是12位，请检查！\r\n");
  ui.ExpectForm("TFormChRe", {"SpeedButton1"});
  ui.ExpectForm("TFormChRe", {"SpeedButton1"});
  EXPECT_EQ(RunProjectChecks(db, folder / "P1", {.as_export = false}), ProjectChecksOutcome::kFindings);
  // The list is not cleared between the two runs: one report from the export plus two from the
  // command line, item codes and provisional materials, make 3.
  EXPECT_EQ(ui.reports.size(), 3u);
}

TEST_F(MaterialChecks, ACheckThatCannotRunStopsTheExport) {
  ItemTable("预算_分部和措施表", {});
  ItemTable("预算_税前表", {});
  // The empty bills bring no item-code finding, so it is the refused unit number that gives
  // kNotRun.
  Tree({{"../P1", "外面"}});
  Connection db;
  db.open(summary_file);
  EXPECT_EQ(RunProjectChecks(db, folder / "P1"), ProjectChecksOutcome::kNotRun);
  EXPECT_EQ(ui.Messages().size(), 1u);
}

}  // namespace
