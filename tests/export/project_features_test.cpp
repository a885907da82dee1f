// The refresh of the units' overview and features from their sheets: the sections written, the
// units passed over, the reports, the cell positions of the mapping, and what the export job does
// with the report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ini.h"
#include "common/ini_snapshot.h"
#include "export/export_job.h"
#include "export/project_features.h"
#include "export/project_fixture.h"
#include "export/sheet_rows.h"
#include "export/sheet_table.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scripted_ui.h"
#include "hostgen/recalc/host_recalc.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace {

using export_test::AddSheetRow;
using export_test::SheetBlob;
using export_test::SheetCell;
using xml_export::CheckResult;

// The sheet's name is also the stem of its mapping sections: the bare name holds the features, and
// the name with _概况 holds the overview. For the 2014 road kind the sections carry a 14 after the
// name, while the sheet row itself does not.
constexpr const char* kBuilding = "土建工程概况和特征表";
constexpr const char* kRoad = "市政道路工程概况和特征表";

// A project whose units the tests give kinds and sheets; the mapping names 建设单位 2:2, 工程地点 2:3,
// 结构类型 3:5 and 层数 3:6 for the building sheet, 名称 2:2 and 总长(公里) 2:4 for the 2014 road sheet.
class FeaturesProject {
 public:
  FeaturesProject() {
    // A position reads column:row, so 2:3 is column 2, row 3, and finds the test cell written as
    // {0, 2, 3, ...}. Cells and mapping must agree in that order.
    fixture.Mapping(std::string(kBuilding) + "_概况", "建设单位", "2:2");
    fixture.Mapping(std::string(kBuilding) + "_概况", "工程地点", "2:3");
    fixture.Mapping(kBuilding, "结构类型", "3:5");
    fixture.Mapping(kBuilding, "层数", "3:6");
    fixture.Mapping(std::string(kRoad) + "14_概况", "名称", "2:2");
    fixture.Mapping(std::string(kRoad) + "14", "总长(公里)", "2:4");
    // Even without rows this creates 汇总库.DB with its summary table, the database that Export opens
    // for each refresh.
    fixture.SummaryRows({});
  }

  std::string WorkDb(const std::string& unit) const { return fixture.UnitDir(unit) + "/工程库.DB"; }
  // A unit with a sheet has its archive file too, as every unit the host makes.
  void Sheet(const std::string& unit, const std::string& row_name, const std::vector<SheetCell>& cells) {
    // Each call adds one more row, so calling Sheet twice with the same unit and name is how the
    // tests make a doubled sheet.
    AddSheetRow(WorkDb(unit), row_name, SheetBlob({"Sheet1"}, cells));
    fixture.UnitIni("工程档案", "工程名称", unit, unit);
  }
  // Leaves a section in the unit's 000.GC that a refresh must replace or keep.
  void OldSections(const std::string& unit) {
    // The key 旧 is in no mapping. A section that still holds it was left alone, and one that has
    // lost it was rewritten or erased.
    fixture.UnitIni("工程概况", "旧", "1", unit);
    fixture.UnitIni("工程特征", "旧", "2", unit);
  }
  std::vector<std::pair<std::string, std::string>> Section(const std::string& unit, const char* section) const {
    // A new snapshot is taken on every call, so the entries are those on disk after the refresh
    // and not ones read earlier.
    return IniSnapshot(fixture.UnitDir(unit) + "/000.gc").Entries(section);
  }
  // Every call builds a new export in Bid mode. The temporary lives until the full expression
  // ends, which is long enough for the reference passed in, and the result is returned by value.
  CheckResult Refresh() const { return xml_export::RefreshProjectFeatures(*fixture.Export(BidFormMode::Bid)); }

  export_test::ProjectFixture fixture;
};

using Entries = std::vector<std::pair<std::string, std::string>>;

TEST(RefreshProjectFeatures, TheSectionsHoldTheNamedCellsAndEmptyFeaturesAreReported) {
  FeaturesProject project;
  // The first row has no unit number and must add nothing to the report. The kind of the second
  // has blanks on both sides, as has the sheet's name below, and both must still be recognised.
  project.fixture.TreeRows({{"", "项目", ""}, {"11", "单位甲", " 建筑2013 "}});
  project.OldSections("11");
  project.Sheet("11", " 土建工程概况和特征表 ",
                {{0, 2, 2, "%建设单位%"}, {0, 2, 3, "南宁\r\n青秀"}, {0, 3, 5, "框架"}, {0, 3, 6, ""}});
  fixtures::ScriptedUi ui;
  const CheckResult result = project.Refresh();
  EXPECT_TRUE(result.ran);
  // 层数 is mapped to 3:6, whose cell is there but empty. It is named in the report and is still
  // written to the section with an empty value, as the check of 工程特征 shows.
  EXPECT_EQ(result.report, "单位甲 : 层数\r\n");
  // The placeholder stays for the indicator writers; a line break reaches the file as a blank.
  EXPECT_EQ(project.Section("11", "工程概况"), (Entries{{"建设单位", "%建设单位%"}, {"工程地点", "南宁 青秀"}}));
  EXPECT_EQ(project.Section("11", "工程特征"), (Entries{{"结构类型", "框架"}, {"层数", ""}}));
  EXPECT_EQ(ui.statuses(), std::vector<std::string>{"正在检查工程特征,请稍候..."});
}

TEST(RefreshProjectFeatures, UnitsOfOtherKindsOrWithoutANumberAreLeftAlone) {
  struct Case {
    const char* kind;
    const char* unit_no;
  };
  // The third kind would be accepted despite its trailing blank, so only the missing number keeps
  // that unit out. The last begins with a known kind, which shows that a matching start is not
  // enough.
  for (const Case& c : {Case{"拆除2011", "11"}, Case{"仿古2013", "11"}, Case{"建筑2013 ", ""},
                        Case{"建筑2013-1", "11"}}) {
    SCOPED_TRACE(c.kind);
    FeaturesProject project;
    project.fixture.TreeRows({{c.unit_no, "单位甲", c.kind}});
    project.OldSections("11");
    fixtures::ScriptedUi ui;
    // No sheet was added for the unit. Had it been taken up, the report would complain of a
    // missing sheet, so an empty report proves that it was passed over.
    EXPECT_EQ(project.Refresh().report, "");
    EXPECT_EQ(project.Section("11", "工程概况"), (Entries{{"旧", "1"}}));
    EXPECT_EQ(project.Section("11", "工程特征"), (Entries{{"旧", "2"}}));
  }
}

TEST(RefreshProjectFeatures, MissingAndUnreadableSheets) {
  struct Case {
    const char* name;
    // Prepares the unit's work database after the old sections are in place. The lambdas capture
    // nothing and so convert to this pointer. A failing ASSERT in one leaves only that lambda; the
    // test runs on but is marked as failed.
    void (*make)(FeaturesProject&);
    bool erased;  // the sections are erased (the sheet is really absent) or kept
    const char* line;
  };
  // The first two cases count as absent: no file, or a proper database that lacks the table. The
  // other three have something in place that cannot be read, and then the old sections must
  // survive, since nothing is known that could replace them. The two groups also differ in
  // wording, 不存在 against 无法读取.
  const Case cases[] = {
      {"no work database", [](FeaturesProject&) {}, true, "\n\r\n\r单位甲 工程特征表不存在，请检查\r\n"},
      {"no 编制表",
       [](FeaturesProject& p) { p.fixture.Work("CREATE TABLE 工料机 (Sort REAL)"); },
       true, "\n\r\n\r单位甲 工程特征表不存在，请检查\r\n"},
      {"a work database that is no database",
       [](FeaturesProject& p) { ASSERT_TRUE(platform::WriteFileBytes(p.WorkDb("11"), "not a database at all")); },
       false, "\n\r\n\r单位甲 工程特征表无法读取，请检查\r\n"},
      {"a sheet not in our format",
       [](FeaturesProject& p) { AddSheetRow(p.WorkDb("11"), kBuilding, std::string("\xD0\xCF\x11\xE0")); },
       false, "\n\r\n\r单位甲 工程特征表无法读取，请检查\r\n"},
      {"a sheet row without a workbook",
       [](FeaturesProject& p) { AddSheetRow(p.WorkDb("11"), kBuilding, std::nullopt); },
       false, "\n\r\n\r单位甲 工程特征表无法读取，请检查\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeaturesProject project;
    project.fixture.TreeRows({{"11", "单位甲", "建筑2013"}});
    project.OldSections("11");
    c.make(project);
    fixtures::ScriptedUi ui;
    const bool absent = c.erased;
    EXPECT_EQ(project.Refresh().report, c.line);
    // OldSections put one key in each section, so emptiness alone tells an erased section from a
    // kept one.
    EXPECT_EQ(project.Section("11", "工程概况").empty(), absent);
    EXPECT_EQ(project.Section("11", "工程特征").empty(), absent);
  }
}

TEST(RefreshProjectFeatures, ADoubledSheetIsReportedAloneAndNamesTheNotes) {
  FeaturesProject project;
  project.fixture.TreeRows({{"11", "单位甲", "建筑2013"}, {"12", "单位乙", "建筑2013"}});
  project.Sheet("11", kBuilding, {{0, 3, 5, "框架"}});
  project.Sheet("11", kBuilding, {{0, 3, 5, "砖混"}, {0, 3, 6, "6"}});
  // A sheet without cells leaves both features of 单位乙 empty, which would normally be reported. The
  // exact comparison of the report below shows that the doubled sheet of 单位甲 suppresses those
  // lines.
  project.Sheet("12", kBuilding, {});
  fixtures::ScriptedUi ui;
  const CheckResult result = project.Refresh();
  EXPECT_EQ(result.report, "\n\r\n\r单位甲 工程：编制说明有误，请返回工程重建编制说明后再导出！\r\n");
  EXPECT_EQ(project.Section("11", "工程特征"), (Entries{{"结构类型", "砖混"}, {"层数", "6"}}));  // the last one read
}

TEST(RefreshProjectFeatures, A2014RoadUnitReadsItsFirstSheetByItsOwnSections) {
  FeaturesProject project;
  project.fixture.TreeRows({{"11", "道路", "市政2014"}});
  // For a building unit two rows of one name are an error and the last one counts. Here the first
  // is used, so 2:2 gives 一号路 and 2:4 gives 1.2, and the second row leaves no trace in sections or
  // report.
  project.Sheet("11", kRoad, {{0, 2, 2, "一号路"}, {0, 2, 4, "1.2"}});
  project.Sheet("11", kRoad, {{0, 2, 2, "二号路"}, {0, 2, 4, "3"}});
  fixtures::ScriptedUi ui;
  EXPECT_EQ(project.Refresh().report, "");  // no doubled sheet
  EXPECT_EQ(project.Section("11", "工程概况"), (Entries{{"名称", "一号路"}}));
  EXPECT_EQ(project.Section("11", "工程特征"), (Entries{{"总长(公里)", "1.2"}}));
}

TEST(RefreshProjectFeatures, CellPositionsMayLeaveOutEitherPart) {
  struct Case {
    const char* position;
    const char* expected;
  };
  // The sheet's cells hold their own position.
  std::vector<SheetCell> cells;
  // Each text is its own column and row, so a swapped reading is caught: 3:2 must give "3,2", not
  // "2,3".
  for (int column = 1; column <= 4; ++column)
    for (int row = 1; row <= 4; ++row)
      cells.push_back({0, column, row, std::to_string(column) + "," + std::to_string(row)});
  // A part left out counts as 1, and a number without a colon is the row. So "4" and ":4" both
  // mean column 1, row 4, "4:" means column 4, row 1, and an empty position is the first cell.
  for (const Case& c : {Case{"4", "1,4"}, Case{":4", "1,4"}, Case{"4:", "4,1"}, Case{"", "1,1"}, Case{"3:2", "3,2"}}) {
    SCOPED_TRACE(c.position);
    FeaturesProject project;
    // Takes the place of the 3:6 that the constructor gave this key, so the mapping must be
    // changed before Refresh.
    project.fixture.Mapping(kBuilding, "层数", c.position);
    project.fixture.TreeRows({{"11", "单位甲", "建筑2013"}});
    project.Sheet("11", kBuilding, cells);
    fixtures::ScriptedUi ui;
    project.Refresh();
    EXPECT_EQ(IniSnapshot(project.fixture.UnitDir("11") + "/000.gc").Read("工程特征", "层数"), c.expected);
  }
}

TEST(RefreshProjectFeatures, APositionThatNamesNoCellStopsWithTheMappingLine) {
  // Columns and rows count from 1, so zero and negative parts are refused just like letters and
  // fractions. Unlike an omitted part, a bad one gets no default.
  for (const char* position : {"x:2", "2:0", "1.5", "-1:2"}) {
    SCOPED_TRACE(position);
    FeaturesProject project;
    project.fixture.Mapping(kBuilding, "层数", position);
    project.fixture.TreeRows({{"11", "单位甲", "建筑2013"}});
    project.Sheet("11", kBuilding, {{0, 3, 5, "框架"}});
    fixtures::ScriptedUi ui;
    EXPECT_FALSE(project.Refresh().ran);
    ASSERT_EQ(ui.Messages().size(), 1u);
    // The message must quote section, key and position as they stand in the mapping, for instance
    // "层数=2:0 ". The blank at the end of the search text makes sure the position is quoted whole.
    EXPECT_NE(ui.Messages()[0].find("[土建工程概况和特征表] 层数=" + std::string(position) + " "), std::string::npos)
        << ui.Messages()[0];
  }
}

// Checks that pass, but for the refresh of the features.
class FeatureChecksOnly final : public xml_export::ExportChecks {
 public:
  CheckResult CheckPreparationNotes(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckTaxMethod(xml_export::ProjectExport&) override { return {}; }
  CheckResult RefreshProjectFeatures(xml_export::ProjectExport& project) override {
    // The qualified name is needed: unqualified, it would find this member first and call itself
    // without end.
    return xml_export::RefreshProjectFeatures(project);
  }
  CheckResult CheckUnitPriceMeasures(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckListFeeFormat(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckItemCodes(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckMaterialDuplicates(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckProvisionalMaterials(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckTenderMaterialsAndFeeValues(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckTaxRates(xml_export::ProjectExport&) override { return {}; }
  CheckResult CheckMainItems(xml_export::ProjectExport&) override { return {}; }
  CheckResult PrecheckBidFile(const xml_export::ProjectExport&, std::string_view) override { return {}; }
  std::optional<std::string> RunTenderBidPrecheck(std::string_view, std::string_view) override { return ""; }
  // Text and emphasis are kept together, in the order of the calls, because the test compares the
  // whole list and would also notice a second window.
  void ShowCheckReport(std::string_view report, bool bold_red) override { shown.emplace_back(report, bold_red); }
  void ShowFivePointResult(std::string_view) override {}

  std::vector<std::pair<std::string, bool>> shown;
};

TEST(RefreshProjectFeatures, AFilingExportStopsOnAnyReportTheOthersOnlyOnADoubledSheet) {
  struct Case {
    const char* name;
    bool filing;
    bool doubled;
    bool written;
    const char* shown;
  };
  // In a filing the job puts a heading before the refresh's own line "单位甲 : 层数". The report of a
  // doubled sheet is shown as it comes, without that heading. A null text means that no window may
  // open and the file is written.
  const Case cases[] = {
      {"empty feature, filing", true, false, false, "以下工程特征不能为空，请检查工程！ \n\r\n\r单位甲 : 层数\r\n"},
      {"empty feature", false, false, true, nullptr},
      {"doubled sheet", false, true, false, "\n\r\n\r单位甲 工程：编制说明有误，请返回工程重建编制说明后再导出！\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FeaturesProject project;
    for (const char* key : {"工程编号", "工程名称", "施工单位", "项目经理", "工期要求"}) project.fixture.ProjectIni(key, "有");
    project.fixture.TreeRows({{"11", "单位甲", "建筑2013"}});
    // Only 3:5 is filled, so the two overview cells are empty as well as 层数. The expected text
    // names 层数 alone: empty overview cells are not reported.
    project.Sheet("11", kBuilding, {{0, 3, 5, "框架"}});
    // The second sheet is an exact copy, so it is the number of rows that stops the export and not
    // a difference between them.
    if (c.doubled) project.Sheet("11", kBuilding, {{0, 3, 5, "框架"}});
    xml_export::ExportRequest request;
    request.mode = BidFormMode::Bid;
    request.filing = c.filing;
    request.root_folder = project.fixture.root_folder();
    request.user_files_dir = project.fixture.root_folder() + "用户文件";
    request.project_no = "P1";
    FeatureChecksOnly checks;
    fixtures::ScriptedUi ui;
    ui.ExpectSaveFile("", project.fixture.root_folder() + "out.gxtb");
    // These two dialogs belong to the part of the export after the feature check, so they are
    // scripted only for the case that gets that far.
    if (c.written) {
      ui.ExpectForm("选择导出费用方式", {"SpeedButton1"});
      ui.ExpectQuestion("五统一预检", platform::ui::Answer::kNo);
    }
    const xml_export::ExportOutcome outcome =
        xml_export::ExportBidFile(request, checks, xml_export::DefaultExportSeams(), "2020-01-02");
    EXPECT_EQ(outcome.written, c.written);
    if (c.shown) {
      EXPECT_EQ(checks.shown, (std::vector<std::pair<std::string, bool>>{{c.shown, true}}));
    } else {
      EXPECT_TRUE(checks.shown.empty());
    }
  }
}

TEST(RefreshProjectFeatures, ARecalculatedSampleGetsItsSheetsCellsPlaceholdersUnresolved) {
  fixtures::RecalculatedProject project;
  // The two kinds become the unit folders 51 and 52 that are read further down, in the same order.
  hostgen::WriteHostRecalculation(project.project_dir(), {{"建筑2013", "安装2015"}});
  xml_export::ProjectExport export_project;
  export_project.job = xml_export::MakeExportContext(platform::PathText(project.root()) + "/", BidFormMode::Bid);
  export_project.project_dir = platform::PathText(project.project_dir());
  export_project.project_db.open(export_project.project_dir + "/汇总库.DB");
  fixtures::ScriptedUi ui;
  const CheckResult result = xml_export::RefreshProjectFeatures(export_project);
  EXPECT_TRUE(result.ran);
  EXPECT_EQ(result.report, "");
  struct Unit {
    const char* folder;
    const char* sheet;
  };
  for (const Unit& unit : {Unit{"51", kBuilding}, Unit{"52", "安装工程概况和特征表"}}) {
    SCOPED_TRACE(unit.folder);
    const IniSnapshot ini(platform::PathText(project.unit_dir(unit.folder) / "000.GC"));
    const IniSnapshot& mapping = export_project.job.mapping;
    // The expected keys come from the mapping itself, so the test follows the mapping when it
    // changes.
    const auto overview = mapping.Entries(std::string(unit.sheet) + "_概况");
    const auto features = mapping.Entries(unit.sheet);
    // Without these two checks an empty mapping would pass unnoticed: the sizes would agree at 0
    // and the loop below would compare nothing.
    EXPECT_FALSE(overview.empty());
    EXPECT_FALSE(features.empty());
    // Equal counts, together with the comparison of every mapped key below, leave no room for
    // stray keys in the sections.
    EXPECT_EQ(ini.Entries("工程概况").size(), overview.size());
    EXPECT_EQ(ini.Entries("工程特征").size(), features.size());
    // Every key holds the text of its cell; the client's cell is its placeholder, left for the writers.
    std::vector<xml_export::SheetRow> rows;
    // This has to be an ASSERT, because the sheet opened next is the first of these rows.
    ASSERT_EQ(xml_export::ReadSheetTable(platform::PathText(project.unit_dir(unit.folder) / "工程库.DB"), rows),
              xml_export::SheetTableRead::kRead);
    platform::cell::SheetDocument sheet;
    ASSERT_TRUE(xml_export::OpenSheet(rows.at(0), sheet));
    for (const auto& [section, lines] : {std::pair{"工程概况", overview}, std::pair{"工程特征", features}}) {
      for (const auto& [key, position] : lines) {
        const auto cell = xml_export::ParseLenientCellPosition(position);
        ASSERT_TRUE(cell) << position;
        const std::string text = sheet.GetCellString(cell->first, cell->second, 0);
        // No cell may be empty, in agreement with the empty report above. It also keeps a missing
        // key from matching an empty cell.
        EXPECT_FALSE(text.empty()) << key;
        EXPECT_EQ(ini.Read(section, key), text) << key;
      }
    }
    EXPECT_EQ(ini.Read("工程概况", "建设单位"), "%建设单位%");
  }
}

}  // namespace
