/*
 * Runs the import of an exchange file against a host installation built in a scratch folder, and
 * checks what it leaves behind. The same import is entered by four ways: the window's button
 * handler, the headless road, the bare job functions and the exported host calls. Dialog answers
 * are queued on the scripted UI first, because the import asks for them while it runs. Results are
 * then read from the messages the UI collected, from the folders, INI files and databases of the
 * project, and from the outcome handed back. Several tests import twice on one fixture, so the
 * state left by the first run is part of what the second one is tested on.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bidform/bid_window.h"
#include "common/files.h"
#include "common/wait_message.h"
#include "common/settings.h"
#include "exports/bid_window_calls.h"
#include "exports/exports.h"
#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/db/connection.h"
#include "platform/db/data_set.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

namespace fs = std::filesystem;

// Ends a window import, but does not prove that a project was made: cancelling the number box ends
// with the same text.
constexpr const char* kConverted = "转换完毕!";

// The order of a directory_iterator is unspecified, so the names are sorted before tests compare
// them with a fixed list. It does not descend into subfolders, and it throws when the folder is
// missing, so the projects folder has to exist even where a test expects it empty.
std::vector<std::string> EntriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// A host installation in a scratch folder and an electronic-bid window on it, as the show handler
// leaves it, with the UI scripted.
class ImportDriver : public ::testing::Test {
 protected:
  ImportDriver() {
    fixtures::MakeHostInstallation(scratch_.path());
    // The slash matters: the projects folder is made by plain appending, and without it the form
    // would work beside the scratch folder while Projects() looks inside it.
    form_.RootFolder = scratch_.text() + "/";
    form_.ProjectsFolder = form_.RootFolder + "用户文件";
    form_.host_is_v17 = true;
    form_.BidFormMode = BidFormMode::ImportTender;
    // A marker value. Tests of refused, cancelled and headless imports check that it is still
    // here; a successful window import replaces it with the new number.
    form_.ProjectNo = "当前工程";
    // Starts disabled, so a test that finds it enabled knows that the import did it.
    form_.SpeedButton2.enabled = false;
  }

  // A small sample file: two units in one 单项工程, without sections.
  std::string Sample(hostgen::SampleKind kind = hostgen::SampleKind::kTender,
                     std::vector<hostgen::AttributeRule> rules = {}) {
    // Each call writes to the same path, 文件/样例.gxzb, so two samples made here cannot exist side by
    // side; tests that want another file write it under a name of their own.
    hostgen::SampleOptions options;
    options.kind = kind;
    options.units = 2;
    options.sections = {};
    options.attribute_rules = std::move(rules);
    return fixtures::WriteSample(scratch_.path() / "文件" / "样例.gxzb", options).string();
  }

  // Imports the file on the window road with the number typed (nullopt cancels the box).
  void WindowImport(const std::string& file, std::optional<std::string> number) {
    // Both answers are queued before the call, in the order the import asks for them: first the
    // file, then the number.
    ui_.ExpectOpenFile("", file);
    ui_.ExpectInput("请输入工程号", std::move(number));
    form_.ImportTenderToProject();
  }
  // The same for a file that is refused before the number is asked.
  void RefusedImport(const std::string& file) {
    // No number is queued here, so the caller claims that the import ends before it gets to the
    // number box.
    ui_.ExpectOpenFile("", file);
    form_.ImportTenderToProject();
  }

  // How often the import said it was done.
  long ConvertedCount() const {
    // Counts over the whole test so far, not just the last import, and takes exact matches only.
    const std::vector<std::string> messages = ui_.Messages();
    return std::count(messages.begin(), messages.end(), kConverted);
  }

  fs::path Projects() const { return scratch_.path() / "用户文件"; }
  std::optional<std::string> ProjectKey(const std::string& project, const std::string& key) const {
    return platform::ReadIniValue((Projects() / project / "000.GC").string(), "工程档案", key);
  }

  // Turns the template's project tree into a view: the import can read it but not write it, so it
  // fails with an error after the project folder is made.
  void MakeTemplateTreeReadOnly() {
    // This changes the template in 工作库, not a project, so later imports in the same test fail too.
    // A test that also needs a successful import has to run that one first.
    platform::db::Connection connection;
    connection.open((scratch_.path() / "工作库" / "工程库.DB").string());
    connection.exec(R"(ALTER TABLE "工程项目" RENAME TO "工程项目_表";
                       CREATE VIEW "工程项目" AS SELECT * FROM "工程项目_表";)");
  }

  // Declared first and so destroyed last: the form and the scripted UI are gone before the folder
  // they work in.
  fixtures::ScratchFolder scratch_;
  fixtures::ScriptedUi ui_;
  TFormPbLz form_;
};

// An empty answer stands for the default name 新工程. Giving it twice makes the second run collide
// with the folder of the first.
TEST_F(ImportDriver, AnEmptyNumberMakesTheProjectNewProjectAndASecondOneIsRefused) {
  const std::string file = Sample();
  WindowImport(file, "");
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{kConverted});
  EXPECT_EQ(EntriesOf(Projects()), std::vector<std::string>{"新工程"});
  EXPECT_EQ(ProjectKey("新工程", "工程号"), "新工程");
  EXPECT_EQ(form_.ProjectNo, "新工程");
  EXPECT_NE(std::find(ui_.statuses().begin(), ui_.statuses().end(), "正在转换,请稍候..."),
            ui_.statuses().end());
  // PubMessage is global and outlives the fixture, so a run has to leave it null, after a refusal
  // as well as after a success.
  EXPECT_EQ(PubMessage, nullptr);

  // With 000.GC gone the refusal can only rest on the folder itself, and the file staying away
  // shows that the refused run wrote nothing into the old project.
  fs::remove(Projects() / "新工程" / "000.GC");
  WindowImport(file, "");
  EXPECT_EQ(ui_.Messages().back(), "工程号已存在，请重新输入!");
  EXPECT_FALSE(fs::exists(Projects() / "新工程" / "000.GC"));
  EXPECT_EQ(PubMessage, nullptr);
}

TEST_F(ImportDriver, ANumberThatIsNotOnePlainFolderNameIsRefusedAndNothingIsMade) {
  const std::string file = Sample();
  // The root is compared as well as the projects folder, because a number such as "../外面" would
  // make its folder beside the projects, where EntriesOf(Projects()) does not see it.
  const std::vector<std::string> before = EntriesOf(scratch_.path());
  // Covers the parent and the folder itself, both kinds of separator, a leading backslash and a
  // drive prefix. Each would lead somewhere other than to one new folder directly under the
  // projects.
  for (const std::string number : {"..", "a\\b", "a/b", "\\P1", "C:P1", "../外面", "."}) {
    SCOPED_TRACE(number);
    WindowImport(file, number);
    EXPECT_TRUE(Contains(ui_.Messages().back(), "工程号只能是一个文件夹名")) << ui_.Messages().back();
    EXPECT_TRUE(EntriesOf(Projects()).empty());
    EXPECT_EQ(EntriesOf(scratch_.path()), before);
    EXPECT_EQ(form_.ProjectNo, "当前工程");
  }
  EXPECT_EQ(ConvertedCount(), 0);
}

TEST_F(ImportDriver, AFileThatCannotBeImportedIsRefusedBeforeTheNumberIsAsked) {
  const fs::path folder = scratch_.path() / "文件";
  fixtures::WriteFile(folder / "坏.gxzb", "<建设项目 未闭合");
  // Well-formed XML, but its root is 工程 instead of 建设项目, so this refusal comes from the content
  // and not from the parser.
  fixtures::WriteFile(folder / "别的.gxzb", R"(<?xml version="1.0"?><工程 项目名称="x"/>)");
  for (const fs::path& file : {folder / "不存在.gxzb", folder / "坏.gxzb", folder / "别的.gxzb"}) {
    SCOPED_TRACE(file.string());
    RefusedImport(file.string());
    EXPECT_TRUE(Contains(ui_.Messages().back(), file.string())) << ui_.Messages().back();
    EXPECT_TRUE(EntriesOf(Projects()).empty());
  }
  // One message for each of the three files, so no refusal is told twice.
  EXPECT_EQ(ui_.Messages().size(), 3u);
}

TEST_F(ImportDriver, AMissingTemplateOrMappingFileIsReportedBeforeAFolderIsMade) {
  const std::string file = Sample();
  // The two files are taken away one at a time. The mapping file is put back before the template
  // is removed, so the second refusal can only be about the template.
  const fs::path mapping = scratch_.path() / "集成工具" / "GxZb.QnSys";
  fs::rename(mapping, mapping.string() + ".bak");
  RefusedImport(file);
  EXPECT_TRUE(Contains(ui_.Messages().back(), "GxZb.QnSys")) << ui_.Messages().back();
  fs::rename(mapping.string() + ".bak", mapping);

  fs::remove(scratch_.path() / "工作库" / "工程库.DB");
  RefusedImport(file);
  EXPECT_TRUE(Contains(ui_.Messages().back(), "工程库.DB")) << ui_.Messages().back();

  // Two refusals, two messages: neither run went on to a further error after its first.
  EXPECT_EQ(ui_.Messages().size(), 2u);
  EXPECT_TRUE(EntriesOf(Projects()).empty());
}

TEST_F(ImportDriver, ACancelledDialogEndsSilentlyAndACancelledNumberWithTheFinalMessage) {
  ui_.ExpectOpenFile("", std::nullopt);
  form_.ImportTenderToProject();
  EXPECT_TRUE(ui_.Messages().empty());

  WindowImport(Sample(), std::nullopt);
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{kConverted});
  EXPECT_TRUE(EntriesOf(Projects()).empty());
  EXPECT_EQ(form_.ProjectNo, "当前工程");
}

TEST_F(ImportDriver, AnErrorInsideTheImportDeletesTheHalfBuiltProjectAndOnlyIt) {
  const std::string file = Sample();
  MakeTemplateTreeReadOnly();
  // An older project stands beside the one being built, to show that the clean-up takes P1 and not
  // the whole projects folder.
  fixtures::WriteFile(Projects() / "旧工程" / "000.GC", "[工程档案]\r\n");
  // Compared again at the end: whatever the import adds to this list for its project folder has to
  // be off it once the import has failed.
  const std::vector<std::string> roots = DeleteTreeRoots();
  WindowImport(file, "P1");
  // Stops the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(ui_.Messages().empty());
  EXPECT_TRUE(Contains(ui_.Messages().front(), "导入出错")) << ui_.Messages().front();
  EXPECT_EQ(ConvertedCount(), 0);
  EXPECT_EQ(EntriesOf(Projects()), std::vector<std::string>{"旧工程"});
  EXPECT_EQ(DeleteTreeRoots(), roots);
}

TEST_F(ImportDriver, WhatTheFileLackedIsReportedOnceWhenTheImportEnds) {
  // The rule without a value leaves 项目编号 out of the file. That does not stop the import; it only
  // adds a message after the closing one.
  const std::string file = Sample(hostgen::SampleKind::kTender, {{"建设项目", "项目编号", std::nullopt}});
  WindowImport(file, "P1");
  const std::vector<std::string> messages = ui_.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0], kConverted);
  EXPECT_TRUE(Contains(messages[1], "项目编号")) << messages[1];

  // The report goes with its run: the next import, of a complete file, tells nothing of it.
  WindowImport(Sample(), "P2");
  // Two messages from the first run plus one from the second. A fourth would mean that the report
  // of the first run was carried over.
  EXPECT_EQ(ui_.Messages().size(), 3u);
  EXPECT_EQ(ui_.Messages().back(), kConverted);
}

TEST_F(ImportDriver, TheHeadlessRoadImportsIntoTheGivenFolderNamedByItsLastComponent) {
  const std::string file = Sample(hostgen::SampleKind::kControlPrice);
  struct Case {
    std::string folder;
    std::string number;
  };
  // The number is what follows the last backslash. "HB" gives HB; "HC\" ends in a backslash, so
  // its number is empty, yet the project still lands in the folder HC.
  for (const Case& c : {Case{"HB", "HB"}, Case{"HC\\", ""}}) {
    SCOPED_TRACE(c.folder);
    form_.ImportControlPriceHeadless(file, form_.ProjectsFolder + "\\" + c.folder);
    // Cuts off the trailing backslash of the second case: both folder names are two characters
    // long.
    const std::string project = c.folder.substr(0, 2);
    // An optional is compared here, so the empty number of the second case has to be a value that
    // was found; no value at all would not equal it.
    EXPECT_EQ(ProjectKey(project, "工程号"), c.number);
    platform::db::Connection summary;
    summary.open((Projects() / project / "汇总库.DB").string());
    platform::db::DataSet rows;
    rows.open(summary, R"(SELECT "名称", "Mark" FROM "项目_工程汇总" ORDER BY "Sort")");
    ASSERT_GE(rows.record_count(), 1);
    rows.first();
    EXPECT_EQ(rows.field("名称").as_text(), "工程项目");
    EXPECT_EQ(rows.field("Mark").as_text(), "1");
  }
  // The fixture starts in tender mode, so the headless road sets the mode itself. Unlike the
  // window road it leaves the form's current project number alone.
  EXPECT_EQ(form_.BidFormMode, BidFormMode::ImportControlPrice);
  EXPECT_EQ(form_.ProjectNo, "当前工程");
  EXPECT_TRUE(ui_.Messages().empty());
}

TEST_F(ImportDriver, TheHeadlessRoadKeepsEveryErrorAndRemovesOnlyAFolderItMade) {
  // A missing exchange file ends the run before H1 is made, with one message and no dialog.
  form_.ImportControlPriceHeadless((scratch_.path() / "不存在.gxtb").string(), form_.ProjectsFolder + "\\H1");
  EXPECT_EQ(ui_.Messages().size(), 1u);
  EXPECT_FALSE(fs::exists(Projects() / "H1"));

  const std::string file = Sample(hostgen::SampleKind::kControlPrice);
  // From here on the import fails after its folder stage, which is what sets H2, made by the
  // import and removed, apart from H3, which was there before and is kept.
  MakeTemplateTreeReadOnly();
  form_.ImportControlPriceHeadless(file, form_.ProjectsFolder + "\\H2");
  EXPECT_TRUE(Contains(ui_.Messages().back(), "导入出错")) << ui_.Messages().back();
  EXPECT_FALSE(fs::exists(Projects() / "H2"));

  // A folder of the host that was there before stays, with what it held.
  fixtures::WriteFile(Projects() / "H3" / "留下.txt", "x");
  form_.ImportControlPriceHeadless(file, form_.ProjectsFolder + "\\H3");
  EXPECT_TRUE(Contains(ui_.Messages().back(), "导入出错")) << ui_.Messages().back();
  EXPECT_TRUE(fs::exists(Projects() / "H3" / "留下.txt"));
}

// The job without the window: what each road gives back to its caller.
TEST_F(ImportDriver, TheJobGivesBackWhatItMadeOnEachRoad) {
  // Carries what the window otherwise takes from its own fields, so the job runs without a form.
  // Its dialogs still go through the scripted UI.
  bidform::ImportRequest request;
  request.mode = BidFormMode::ImportTender;
  request.root_folder = form_.RootFolder;
  request.projects_folder = form_.ProjectsFolder;
  request.host_is_v17 = true;

  ui_.ExpectOpenFile("", Sample());
  ui_.ExpectInput("请输入工程号", "J1");
  const bidform::ImportOutcome made = bidform::ImportTenderFile(request);
  EXPECT_TRUE(made.imported);
  EXPECT_TRUE(made.error.empty()) << made.error;
  EXPECT_EQ(made.project_no, "J1");
  // Paths in the outcome are joined with a backslash, here projects folder, "\" and J1, and the
  // unit folders continue that same prefix.
  EXPECT_EQ(made.project_folder, request.projects_folder + "\\J1");
  ASSERT_EQ(made.imported_units.size(), 2u);
  for (const std::string& unit : made.imported_units)
    EXPECT_TRUE(unit.starts_with(made.project_folder + "\\")) << unit;

  // A number refused: nothing was made, and no project is named.
  ui_.ExpectOpenFile("", Sample());
  // The same number as before, so this run is refused because J1 now exists.
  ui_.ExpectInput("请输入工程号", "J1");
  const bidform::ImportOutcome refused = bidform::ImportTenderFile(request);
  EXPECT_FALSE(refused.imported);
  EXPECT_TRUE(refused.project_no.empty());
  EXPECT_TRUE(refused.imported_units.empty());

  // The headless road ended by an error: told, the folder it made taken away, the error given back.
  MakeTemplateTreeReadOnly();
  // The request is used again. On this road no dialog supplies the file and the number, so
  // exchange_file and project_folder must be filled in.
  request.mode = BidFormMode::ImportControlPrice;
  request.exchange_file = Sample(hostgen::SampleKind::kControlPrice);
  request.project_folder = request.projects_folder + "\\J2";
  const bidform::ImportOutcome failed = bidform::ImportIntoProjectFolder(request);
  EXPECT_FALSE(failed.imported);
  ASSERT_FALSE(failed.error.empty());
  // For an error inside the import the outcome holds the bare reason and the message puts "导入出错："
  // before it. A refusal before the import has no such difference.
  EXPECT_EQ(ui_.Messages().back(), "导入出错：" + failed.error);
  EXPECT_FALSE(fs::exists(Projects() / "J2"));
}

// The window keeps what its last import did, for the host that pressed its button: a run that
// refused replaces the outcome of the one before.
TEST_F(ImportDriver, TheWindowKeepsTheOutcomeOfItsLastImport) {
  // Empty until the first import, so a reader has to check it before use; the later checks are
  // ASSERTs because reading an empty optional is undefined.
  EXPECT_FALSE(form_.LastImport.has_value());
  const std::string file = Sample();
  WindowImport(file, "K1");
  ASSERT_TRUE(form_.LastImport.has_value());
  EXPECT_TRUE(form_.LastImport->imported);
  EXPECT_EQ(form_.LastImport->project_no, "K1");
  EXPECT_EQ(form_.LastImport->imported_units, form_.ImportedUnits);

  // K1 exists by now, so this run is refused. Its unit list must be empty and not the one left by
  // the first run.
  WindowImport(file, "K1");
  ASSERT_TRUE(form_.LastImport.has_value());
  EXPECT_FALSE(form_.LastImport->imported);
  EXPECT_EQ(form_.LastImport->error, "工程号已存在，请重新输入!");
  EXPECT_TRUE(form_.LastImport->imported_units.empty());

  // The user cancelled the number box: nothing imported, and nothing refused.
  WindowImport(file, std::nullopt);
  ASSERT_TRUE(form_.LastImport.has_value());
  EXPECT_FALSE(form_.LastImport->imported);
  EXPECT_TRUE(form_.LastImport->error.empty()) << form_.LastImport->error;
}

// Every refusal before the import is the outcome's error, as it was shown.
TEST_F(ImportDriver, ARefusalIsTheOutcomesErrorAsShown) {
  // Three places where a run can be refused: at the number, at the file, and at the folder name
  // given to the headless road.
  WindowImport(Sample(), "a/b");
  ASSERT_TRUE(form_.LastImport.has_value());
  EXPECT_EQ(form_.LastImport->error, ui_.Messages().back());
  RefusedImport((scratch_.path() / "不存在.gxzb").string());
  ASSERT_TRUE(form_.LastImport.has_value());
  EXPECT_FALSE(form_.LastImport->imported);
  EXPECT_EQ(form_.LastImport->error, ui_.Messages().back());
  // Here the last component is "..", which is no project folder, so the headless road refuses it
  // as well and returns the text it showed.
  const bidform::ImportOutcome headless =
      form_.ImportControlPriceHeadless(Sample(hostgen::SampleKind::kControlPrice), form_.ProjectsFolder + "\\..");
  EXPECT_FALSE(headless.imported);
  EXPECT_EQ(headless.error, ui_.Messages().back());
}

// The host's call of the window gives back the outcome of the import the window ran; none when the
// window was closed without one.
TEST_F(ImportDriver, TheHostsCallOfTheWindowGivesBackTheOutcomeOfItsImport) {
  // Scripts the form before its dialogs: pressing BitBtn4 starts the import, which then takes the
  // file and the number queued below.
  ui_.ExpectForm("TFormPbLz", {"BitBtn4"});
  ui_.ExpectOpenFile("", Sample());
  ui_.ExpectInput("请输入工程号", "P8");
  const std::optional<bidform::ImportOutcome> imported =
      exports::OpenBidWindow(0, form_.RootFolder, true, 0, 0);
  ASSERT_TRUE(imported.has_value());
  EXPECT_TRUE(imported->imported);
  EXPECT_EQ(imported->project_no, "P8");
  EXPECT_EQ(imported->imported_units.size(), 2u);

  ui_.ExpectForm("TFormPbLz", {"SpeedButton4"});
  // The call before this one did import. Getting nothing back shows that an outcome belongs to one
  // opening of the window and is not remembered for the next.
  EXPECT_FALSE(exports::OpenBidWindow(0, form_.RootFolder, true, 0, 0).has_value());

  // No form or dialog is queued for this call, as it runs on the headless road.
  const bidform::ImportOutcome headless = exports::ImportControlPriceInto(
      form_.RootFolder, Sample(hostgen::SampleKind::kControlPrice), form_.ProjectsFolder + "\\H9");
  EXPECT_TRUE(headless.imported) << headless.error;
  EXPECT_TRUE(fs::exists(Projects() / "H9" / "000.GC"));
}

TEST_F(ImportDriver, ZjXmlMarksTheProjectThatTheWindowJustImported) {
  const std::string file = Sample();
  // CurrentProjectName is global, so it is saved and put back right after the call. The checks up
  // to there are EXPECTs, which do not leave the test early and skip the restoring.
  const std::string saved_current = CurrentProjectName;
  CurrentProjectName = "当前工程";
  ui_.ExpectForm("TFormPbLz", {"BitBtn4"});
  ui_.ExpectOpenFile("", file);
  ui_.ExpectInput("请输入工程号", "P7");
  // The export takes a plain C string in code page 936, while the strings of the test are UTF-8.
  // The 17 passed here is matched below by V17 in the project's 工程版本.
  EXPECT_EQ(Zj_Xml(0, platform::Utf8ToCp936(form_.RootFolder).c_str(), 17, 10, 20), 1);
  CurrentProjectName = saved_current;
  EXPECT_EQ(ui_.Messages(), std::vector<std::string>{kConverted});
  // The mark has to be in P7, the project just imported, although 当前工程 was the current one when
  // the call was made.
  EXPECT_EQ(platform::ReadIniValue((Projects() / "P7" / "000.GC").string(), "工程文件", "招标文件"), "1");
  EXPECT_EQ(platform::ReadIniValue((Projects() / "P7" / "000.GC").string(), "工程版本", "工程版本"), "V17");
}

// The unit rows (LEVEL 3) of 工程项目 of a project, in Sort order: 工程号 and 序号.
std::vector<std::vector<std::string>> UnitTreeRows(const fs::path& project) {
  // Takes the folder of a project, not its number. Sorting by Sort lets callers address the rows
  // by index.
  platform::db::Connection connection;
  connection.open((project / "工程库.DB").string());
  platform::db::DataSet rows;
  rows.open(connection, R"(SELECT "工程号", "序号" FROM "工程项目" WHERE "LEVEL" = 3 ORDER BY "Sort")");
  std::vector<std::vector<std::string>> result;
  for (rows.first(); !rows.eof(); rows.next())
    result.push_back({rows.field("工程号").as_text(), rows.field("序号").as_text()});
  return result;
}

TEST_F(ImportDriver, UnitsGetTheirFolderNamesAndSequenceNumbersUnderTheirSingleItems) {
  hostgen::SampleOptions options;
  options.units = 4;
  options.sections = {};
  const std::string file =
      fixtures::WriteSample(scratch_.path() / "文件" / "四个单位.gxzb", options).string();
  WindowImport(file, "P1");
  // The folder name joins two positions: that of the 单项工程 among the root's children and that of
  // the unit within it, so "42" is unit 2 of the item at position 4. The 序号 counts only the 单项工程,
  // so the same unit is 1.1.2, and the next item, at position 5, goes on with 1.2.1.
  EXPECT_EQ(UnitTreeRows(Projects() / "P1"),
            (std::vector<std::vector<std::string>>{
                {"41", "1.1.1"}, {"42", "1.1.2"}, {"51", "1.2.1"}, {"52", "1.2.2"}}));
  for (const char* unit : {"41", "42", "51", "52"})
    EXPECT_TRUE(fs::exists(Projects() / "P1" / unit / "000.GC")) << unit;
  // A tender import with units offers the pricing import.
  EXPECT_TRUE(form_.SpeedButton2.enabled);
}

TEST_F(ImportDriver, TwoUnitsWhosePositionsSpellTheSameDigitsGetTwoFolders) {
  // The 单项工程 at position 2 has 11 units, the one at position 21 one: both spell "211".
  std::string xml =
      R"(<?xml version="1.0" encoding="UTF-8"?><建设项目 项目编号="1" 项目名称="N" 文件类型="0"><招标信息/>)";
  xml += R"(<单项工程 工程名称="甲">)";
  for (int m = 1; m <= 11; ++m)
    xml += R"(<单位工程 工程名称="甲)" + std::to_string(m) +
           R"(" 定额库编号="45010113" 清单规范="广西2016一般计税法清单计价规范" 建筑面积="1"/>)";
  xml += "</单项工程>";
  // Eighteen fillers take positions 3 to 20. With 招标信息 at 1 and the first 单项工程 at 2, the second
  // one comes to 21, so 2 with unit 11 and 21 with unit 1 both join to 211.
  for (int k = 3; k <= 20; ++k) xml += "<项目其他费用/>";
  xml += R"(<单项工程 工程名称="乙"><单位工程 工程名称="乙1" 定额库编号="45010113" )"
         R"(清单规范="广西2016一般计税法清单计价规范" 建筑面积="1"/></单项工程></建设项目>)";
  const fs::path file = scratch_.path() / "文件" / "撞名.gxzb";
  fixtures::WriteFile(file, xml);
  WindowImport(file.string(), "P1");
  const auto units = UnitTreeRows(Projects() / "P1");
  ASSERT_EQ(units.size(), 12u);
  EXPECT_EQ(units[10], (std::vector<std::string>{"211", "1.1.11"}));
  // The unit that comes first keeps the plain name; the later one gets its two positions parted by
  // an underscore. The 序号 is not affected, since it counts items and not positions.
  EXPECT_EQ(units[11], (std::vector<std::string>{"21_1", "1.2.1"}));
  EXPECT_EQ(platform::ReadIniValue((Projects() / "P1" / "211" / "000.GC").string(), "工程档案", "工程名称"),
            "甲11");
  EXPECT_EQ(platform::ReadIniValue((Projects() / "P1" / "21_1" / "000.GC").string(), "工程档案", "工程名称"),
            "乙1");
  EXPECT_TRUE(Contains(ui_.Messages().back(), "21_1")) << ui_.Messages().back();
}

TEST_F(ImportDriver, ATaxMethodTheHostCannotTakeEndsTheImportAndRemovesTheProject) {
  hostgen::SampleOptions options;
  options.units = 2;
  options.sections = {};
  options.tax_method = hostgen::TaxMethod::kSimple;
  const std::string file = fixtures::WriteSample(scratch_.path() / "文件" / "简易.gxzb", options).string();
  WindowImport(file, "P1");
  const std::vector<std::string> messages = ui_.Messages();
  // The refusal, and no "转换完毕!" after it: nothing was converted.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Contains(messages[0], "简易计税法")) << messages[0];
  // aborted is set for an import that gave up after the number was accepted. The project folder is
  // removed again, and the usual closing message is left out.
  ASSERT_TRUE(form_.LastImport.has_value());
  EXPECT_TRUE(form_.LastImport->aborted);
  EXPECT_FALSE(form_.LastImport->imported);
  EXPECT_TRUE(EntriesOf(Projects()).empty());
}

TEST_F(ImportDriver, AControlPriceImportNeverOffersThePricingImport) {
  form_.BidFormMode = BidFormMode::ImportControlPrice;
  WindowImport(Sample(hostgen::SampleKind::kControlPrice), "P1");
  // Units were imported, so the button stays off because of the mode and not for want of units.
  EXPECT_FALSE(form_.ImportedUnits.empty());
  EXPECT_FALSE(form_.SpeedButton2.enabled);
}

}  // namespace
