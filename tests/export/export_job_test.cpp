// The export job on a small hand-built project, with canned check reports: what runs, stops or asks
// per kind and filing, the dialogs, the project and archive tests, and the hand-off.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/ini.h"
#include "export/export_job.h"
#include "export/project_fixture.h"
#include "fixtures/scripted_ui.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace {

using platform::ui::Answer;
using xml_export::CheckResult;
using xml_export::ProjectExport;

// Checks that give canned reports and note the order they ran in.
class CannedChecks : public xml_export::ExportChecks {
 public:
  // Keyed by the names that the overrides below pass to Run. A name without an entry gives a
  // default result, which counts as a check that ran and found nothing.
  std::map<std::string, CheckResult> results;
  // Empty means that no check raises, as no check has an empty name.
  std::string throws;  // the check that raises an error
  std::vector<std::string> ran;
  std::vector<std::pair<std::string, bool>> shown;  // result windows: text, bold red
  std::optional<std::string> five_point;            // the five-point report; nullopt: could not run
  // Replaced at each call with the tender first and the bid second. It stays empty when the
  // pre-check was never asked for, which a test relies on.
  std::vector<std::string> five_point_files;
  // One entry per window, so an empty report that was shown is {""}, while no window at all leaves
  // the list empty.
  std::vector<std::string> five_point_results;

  // The name is noted before the throw, so a failing check is still listed in ran. A test has to
  // spell the name exactly as the override does, or its canned result is never fetched.
  CheckResult Run(const std::string& name) {
    ran.push_back(name);
    if (name == throws) throw std::runtime_error("单位工程 11：检查失败");
    return results[name];
  }
  CheckResult CheckPreparationNotes(ProjectExport&) override { return Run("notes"); }
  CheckResult CheckTaxMethod(ProjectExport&) override { return Run("tax method"); }
  CheckResult RefreshProjectFeatures(ProjectExport&) override { return Run("features"); }
  CheckResult CheckUnitPriceMeasures(ProjectExport&) override { return Run("unit-price measures"); }
  CheckResult CheckListFeeFormat(ProjectExport&) override { return Run("fee format"); }
  CheckResult CheckItemCodes(ProjectExport&) override { return Run("item codes"); }
  CheckResult CheckMaterialDuplicates(ProjectExport&) override { return Run("materials"); }
  CheckResult CheckProvisionalMaterials(ProjectExport&) override { return Run("provisional"); }
  CheckResult CheckTenderMaterialsAndFeeValues(ProjectExport&) override { return Run("tender materials"); }
  CheckResult CheckTaxRates(ProjectExport&) override { return Run("tax rates"); }
  CheckResult CheckMainItems(ProjectExport&) override { return Run("main items"); }
  CheckResult PrecheckBidFile(const ProjectExport&, std::string_view) override { return Run("recheck"); }
  // Does not go through Run, so the five-point pre-check never appears in ran; the test reads
  // five_point_files instead. The views are copied into strings because they need not outlive the
  // call.
  std::optional<std::string> RunTenderBidPrecheck(std::string_view tender, std::string_view bid) override {
    five_point_files = {std::string(tender), std::string(bid)};
    return five_point;
  }
  void ShowCheckReport(std::string_view report, bool bold_red) override { shown.emplace_back(report, bold_red); }
  void ShowFivePointResult(std::string_view report) override { five_point_results.emplace_back(report); }
};

// Mode and filing vary independently, and the six constants below are their full combinations. The
// name only labels a failing case.
struct Kind {
  BidFormMode mode;
  bool filing;
  const char* name;
};
constexpr Kind kTender{BidFormMode::Tender, false, "tender"};
constexpr Kind kBid{BidFormMode::Bid, false, "bid"};
constexpr Kind kControlPrice{BidFormMode::ControlPrice, false, "control price"};
constexpr Kind kFilingTender{BidFormMode::Tender, true, "filing tender"};
constexpr Kind kFilingBid{BidFormMode::Bid, true, "filing bid"};
constexpr Kind kFilingControlPrice{BidFormMode::ControlPrice, true, "filing control price"};

// A test cans results in checks, scripts the expected dialogs in a ScriptedUi and then calls Run.
// The project starts in a state that passes for each kind, so a test only has to break the one
// thing it is about.
class ExportJob : public ::testing::Test {
 protected:
  ExportJob() {
    // Fills the archive keys with a non-blank word, so that the archive test finds nothing until a
    // test blanks a key.
    for (const char* key : {"工程编号", "工程名称", "施工单位", "项目经理", "建设单位", "编制单位", "建设单位法人",
                            "编制单位法人", "编制人", "审核人", "编制日期", "审核日期"}) {
      fixture.ProjectIni(key, "有");
    }
    // Needs a number, not just any text: 天 alone is reported as an empty bidding period, as a
    // later test shows.
    fixture.ProjectIni("工期要求", "365天");
    fixture.SummaryRows({});
    // The smallest tree that a tender or a control price accepts: one row on each of the levels 1,
    // 2 and 3, with different names.
    Tree({{"项目", 1}, {"单项", 2}, {"单位", 3}});
  }

  // The rows of 项目_工程项目: name and LEVEL, in Sort order.
  void Tree(const std::vector<std::pair<std::string, int>>& rows) {
    platform::db::Connection connection;
    connection.open(fixture.ProjectDir() + "/汇总库.DB");
    // Dropping the table first lets a test call Tree again after the constructor has already
    // filled it.
    connection.exec("DROP TABLE IF EXISTS 项目_工程项目");
    connection.exec("CREATE TABLE 项目_工程项目 (Sort REAL, 工程名称 TEXT, LEVEL INTEGER)");
    int sort = 0;
    for (const auto& [name, level] : rows) {
      // The counter is raised before use, so the rows get Sort 1, 2, 3 in the order given, and
      // that order is the tree.
      connection.execute("INSERT INTO 项目_工程项目 VALUES (?, ?, ?)", {++sort, name, level});
    }
  }

  xml_export::ExportRequest Request(const Kind& kind) const {
    xml_export::ExportRequest request;
    request.mode = kind.mode;
    request.filing = kind.filing;
    request.root_folder = fixture.root_folder();
    // The blanks around the folder are deliberate: the job must trim them or it would not find
    // project P1. root_folder() already ends in a slash, which is why names are simply appended to
    // it.
    request.user_files_dir = " " + fixture.root_folder() + "用户文件 ";
    request.project_no = "P1";
    return request;
  }
  std::string Target() const { return fixture.root_folder() + "out.gxtb"; }

  // The dialogs of a run up to the checks: the control-price options and the target file.
  void ExpectStart(fixtures::ScriptedUi& ui, const Kind& kind) const {
    // The options of a control price come before the target file, those of a bid only after the
    // checks. Anything a test expects must be scripted in the order in which the job asks.
    if (kind.mode == BidFormMode::ControlPrice) ui.ExpectForm("TFormLoad", {"SpeedButton1"});
    ui.ExpectSaveFile("", Target());
  }
  // The dialogs after the checks: the bid's options, the hand-off message, the bid's five-point offer.
  void ExpectEnd(fixtures::ScriptedUi& ui, const Kind& kind) const {
    // Call this only for a run that gets as far as writing; a run that a finding stops never
    // reaches these dialogs. The question whether to go on with a control price is not included,
    // so tests script it themselves before this call.
    if (kind.mode == BidFormMode::Bid) ui.ExpectForm("选择导出费用方式", {"SpeedButton1"});
    // Part of the question is enough; the five-point test spells it in full. A filing bid gets no
    // such offer.
    if (kind.mode == BidFormMode::Bid && !kind.filing) ui.ExpectQuestion("五统一预检", Answer::kNo);
  }

  // The fixed date keeps the result independent of the day on which the test runs.
  xml_export::ExportOutcome Run(const Kind& kind) {
    return xml_export::ExportBidFile(Request(kind), checks, xml_export::DefaultExportSeams(), "2020-01-02");
  }

  export_test::ProjectFixture fixture;
  // Tests with several cases assign a new CannedChecks for each, because the recorded lists would
  // otherwise grow from one case to the next.
  CannedChecks checks;
};

TEST_F(ExportJob, EachFindingStopsOrAsksAsItsStepSays) {
  struct Case {
    const char* name;
    Kind kind;
    const char* check;
    CheckResult result;
    std::optional<Answer> answer;   // the question asked after the report
    bool written;
    std::vector<std::pair<std::string, bool>> shown;
    std::vector<std::string> messages;
  };
  // Three outcomes can be read from a row. No answer with written false means that the finding
  // stops the job outright; an answer means that the job asks and obeys it; no answer with written
  // true means that this kind passes over the finding. So features stops a filing but not a plain
  // tender, unless its report says that the notes sheet can't be read.
  const std::vector<Case> cases = {
      {"notes", kBid, "notes", {"x"}, {}, false, {}, {"编制说明不能为空，请检查工程！"}},
      {"tax method", kControlPrice, "tax method", {"51\r\n"}, {}, false, {{"请检查以下工程取费！ \n\r\n\r51\r\n", true}}, {}},
      {"features, filing", kFilingBid, "features", {"缺\r\n"}, {}, false,
       {{"以下工程特征不能为空，请检查工程！ \n\r\n\r缺\r\n", true}}, {}},
      {"features outside filing", kTender, "features", {"缺\r\n"}, {}, true, {}, {}},
      {"features naming the notes sheet", kBid, "features", {"编制说明无法读取！"}, {}, false,
       {{"编制说明无法读取！", true}}, {}},
      {"unit-price measures", kTender, "unit-price measures", {"x"}, {}, false, {}, {}},
      {"unit-price measures, filing", kFilingTender, "unit-price measures", {"x"}, {}, true, {}, {}},
      {"blank fee format", kTender, "fee format", {" \r\n"}, {}, true, {}, {}},
      {"fee format", kFilingTender, "fee format", {"x"}, {}, false, {{"x", false}}, {}},
      {"fee format in a bid", kBid, "fee format", {"x"}, {}, true, {}, {}},
      {"item codes", kTender, "item codes", {"x"}, {}, false, {{"分部和措施清单：\r\nx", false}}, {}},
      {"materials", kTender, "materials", {"x"}, {}, false, {{"\r\nx", false}}, {}},
      {"provisional, yes", kTender, "provisional", {"x"}, Answer::kYes, true,
       {{"\r\n甲方指定暂估价材料编码或名称有重复，请检查：\r\nx", false}}, {}},
      {"provisional, no", kTender, "provisional", {"x"}, Answer::kNo, false,
       {{"\r\n甲方指定暂估价材料编码或名称有重复，请检查：\r\nx", false}}, {}},
      {"tender materials, bid", kBid, "tender materials", {"x"}, Answer::kYes, true, {{"x", false}}, {}},
      {"fee values, control price, no", kControlPrice, "tender materials", {"x"}, Answer::kNo, false,
       {{"x", false}}, {}},
      {"tender materials in a tender", kTender, "tender materials", {"x"}, {}, true, {}, {}},
      {"tax rates, tender", kTender, "tax rates", {"x"}, {}, false, {{"x", false}}, {}},
      {"tax rates, bid, yes", kFilingBid, "tax rates", {"x"}, Answer::kYes, true, {{"x", false}}, {}},
      {"tax rates, control price", kFilingControlPrice, "tax rates", {"x"}, {}, false, {{"x", false}}, {}},
      {"main items, nothing to report", kControlPrice, "main items", {""}, Answer::kYes, true, {{"", false}}, {}},
      {"main items, no", kControlPrice, "main items", {"主要"}, Answer::kNo, false, {{"主要", false}}, {}},
      {"a check that did not run", kBid, "tax rates", {"", false}, {}, false, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A file left by the case before would bring up the overwrite question, which is not scripted
    // here.
    std::filesystem::remove(Target());
    checks = CannedChecks{};
    checks.results[c.check] = c.result;
    if (c.kind.mode == BidFormMode::ControlPrice && std::string_view(c.check) != "main items") {
      checks.results["main items"] = {"主要"};  // shown in every control-price export
    }
    fixtures::ScriptedUi ui;
    ExpectStart(ui, c.kind);
    if (c.answer) {
      // The wording does not simply follow the kind. A control price with a finding in "tender
      // materials" is asked with the text of the bid, and only "main items" uses the one that
      // names the control-price file.
      ui.ExpectQuestion(c.kind.mode == BidFormMode::Tender         ? "是否继续导出招标文件？"
                        : std::string_view(c.check) == "main items" ? "是否继续导出招标控制价文件？"
                                                                    : "是否继续导出投标文件？",
                        *c.answer);
    }
    if (c.written && c.kind.mode == BidFormMode::ControlPrice && std::string_view(c.check) != "main items") {
      ui.ExpectQuestion("是否继续导出招标控制价文件？", Answer::kYes);
    }
    // Scripted only where a file is expected; for a stopped job these dialogs would be left over
    // and show up in Unused below.
    if (c.written) ExpectEnd(ui, c.kind);
    const xml_export::ExportOutcome outcome = Run(c.kind);
    EXPECT_EQ(outcome.written, c.written);
    // The outcome and the disk must agree, so a job that stops may not leave a file behind.
    EXPECT_EQ(platform::FileExists(Target()), c.written);
    auto shown = checks.shown;
    if (c.kind.mode == BidFormMode::ControlPrice && std::string_view(c.check) != "main items" && c.written) {
      ASSERT_FALSE(shown.empty());
      EXPECT_EQ(shown.back().first, "主要");
      shown.pop_back();
    }
    EXPECT_EQ(shown, c.shown);
    std::vector<std::string> messages = ui.Messages();
    if (c.written) {
      ASSERT_FALSE(messages.empty());
      EXPECT_EQ(messages.front(), "转换完毕!");
      messages.erase(messages.begin());
      // Whether the converter starts is not the matter here, so its notice is dropped if there is
      // one. The messages column of the table then holds only what the finding itself caused.
      if (!messages.empty() && messages.front().starts_with("未能启动转换程序：")) messages.erase(messages.begin());
    }
    EXPECT_EQ(messages, c.messages);
    // A leftover means that the job skipped a dialog it should have shown. The streamed front() is
    // evaluated only on failure, when the list has an element.
    EXPECT_TRUE(ui.Unused().empty()) << ui.Unused().front();
  }
}

TEST_F(ExportJob, ChecksRunInTheirOrderByKindAndFiling) {
  struct Case {
    Kind kind;
    std::vector<std::string> ran;
  };
  // Filing drops the unit-price measures. Fee format, item codes, materials and provisional belong
  // to a tender, while "tender materials" runs for the other two modes. Main items comes only in a
  // control price. The recheck stands last because it reads the written file, and a tender has
  // none.
  const Case cases[] = {
      {kTender, {"notes", "tax method", "features", "unit-price measures", "fee format", "item codes", "materials",
                 "provisional", "tax rates"}},
      {kFilingTender, {"notes", "tax method", "features", "fee format", "item codes", "materials", "provisional",
                       "tax rates"}},
      {kBid, {"notes", "tax method", "features", "unit-price measures", "tender materials", "tax rates", "recheck"}},
      {kFilingControlPrice, {"notes", "tax method", "features", "tender materials", "tax rates", "main items",
                             "recheck"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.name);
    checks = CannedChecks{};
    fixtures::ScriptedUi ui;
    ExpectStart(ui, c.kind);
    // Asked although the canned main-items result is empty: this check puts its question whether
    // or not it has something to report.
    if (c.kind.mode == BidFormMode::ControlPrice) ui.ExpectQuestion("是否继续导出招标控制价文件？", Answer::kYes);
    ExpectEnd(ui, c.kind);
    EXPECT_TRUE(Run(c.kind).written);
    EXPECT_EQ(checks.ran, c.ran);
    // Clears the way for the next case, which would otherwise be asked about overwriting.
    std::filesystem::remove(Target());
  }
}

TEST_F(ExportJob, AnErrorInsideACheckIsShownAndEndsTheJob) {
  // Tax rates comes late in a bid, so the checks before it have already passed when the error is
  // raised.
  checks.throws = "tax rates";
  fixtures::ScriptedUi ui;
  // The end dialogs are not scripted, since the job must finish before the bid's options form. The
  // error text reaches both the user and the outcome.
  ExpectStart(ui, kBid);
  const xml_export::ExportOutcome outcome = Run(kBid);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"单位工程 11：检查失败"}));
  EXPECT_FALSE(outcome.written);
  EXPECT_EQ(outcome.error, "单位工程 11：检查失败");
  EXPECT_FALSE(platform::FileExists(Target()));
}

TEST_F(ExportJob, TheTargetDialogProposesTheNameAndAsksBeforeReplacing) {
  // Cancelled at once: nothing said, nothing written.
  {
    fixtures::ScriptedUi ui;
    ui.ExpectSaveFile("", std::nullopt);
    EXPECT_FALSE(Run(kTender).written);
    EXPECT_EQ(ui.transcript().front().text, "");
    EXPECT_TRUE(ui.Messages().empty());
  }
  // No to the overwrite question, then a cancel: the earlier name is asked about again; Yes writes.
  ASSERT_TRUE(platform::WriteFileBytes(Target(), "earlier"));
  {
    fixtures::ScriptedUi ui;
    ui.ExpectSaveFile("", Target());
    ui.ExpectQuestion("是否覆盖原有文件？", Answer::kNo);
    // A cancel here is not the end, unlike in the first block: a name was already chosen, so the
    // job falls back on it.
    ui.ExpectSaveFile("", std::nullopt);
    ui.ExpectQuestion("是否覆盖原有文件？", Answer::kYes);
    ExpectEnd(ui, kTender);
    EXPECT_TRUE(Run(kTender).written);
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes(Target(), bytes));
    // Only the change of content proves the write, because the file existed before the run.
    EXPECT_NE(bytes, "earlier");
  }
  // A name holding a line break is refused.
  {
    fixtures::ScriptedUi ui;
    ui.ExpectSaveFile("", fixture.root_folder() + "a\nb.gxzb");
    EXPECT_FALSE(Run(kTender).written);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"文件名不能含有换行符！"}));
  }
}

// A scripted user who also notes the save dialogs put to them.
class DialogSpy : public fixtures::ScriptedUi {
 public:
  // Notes the prompt first and then hands it on, so scripted answers and expectations work as in
  // the base class.
  platform::ui::Reply Ask(const platform::ui::Prompt& prompt) override {
    if (prompt.kind == platform::ui::PromptKind::kSaveFile) save_dialogs.push_back(prompt.file);
    if (prompt.kind == platform::ui::PromptKind::kForm) forms.push_back(prompt.text + "|" + prompt.caption);
    return ScriptedUi::Ask(prompt);
  }
  std::vector<platform::ui::FileDialog> save_dialogs;
  std::vector<std::string> forms;
};

TEST_F(ExportJob, TheSaveDialogTakesTheFilterAndNameOfTheKind) {
  struct Case {
    Kind kind;
    int filter_index;
    const char* name;
  };
  // The index counts from 1 in the filter text below. Filing takes entry 4, the XML one, whatever
  // the mode, but the suffix of the proposed name still follows the mode: a filing bid gives index
  // 4 and P1_投标.
  for (const Case& c : {Case{kBid, 1, "P1_投标"}, Case{kTender, 2, "P1_招标"}, Case{kControlPrice, 3, "P1_控制价"},
                        Case{kFilingBid, 4, "P1_投标"}, Case{kFilingControlPrice, 4, "P1_控制价"}}) {
    SCOPED_TRACE(c.kind.name);
    DialogSpy ui;
    // No actions means that the form is closed without a button. The job still goes on to the save
    // dialog.
    if (c.kind.mode == BidFormMode::ControlPrice) ui.ExpectForm("TFormLoad", {});
    ui.ExpectSaveFile("", std::nullopt);
    Run(c.kind);
    ASSERT_EQ(ui.save_dialogs.size(), 1u);
    EXPECT_EQ(ui.save_dialogs[0].filter_index, c.filter_index);
    EXPECT_EQ(ui.save_dialogs[0].file_name, c.name);
    EXPECT_EQ(ui.save_dialogs[0].default_ext, "XML");
    EXPECT_EQ(ui.save_dialogs[0].filter,
              "投标文件(*.gxtb)|*.gxtb|招标文件(*.gxzb)|*.gxzb|招标控制价文件(*.gxtb)|*.gxtb|"
              "造价成果备案文件(*.xml)|*.xml|所有文件(*.*)|*.*");
  }
}

TEST_F(ExportJob, TheProjectTreeAndTheArchiveKeysAreTestedBeforeAnyCheck) {
  struct Case {
    const char* name;
    Kind kind;
    std::vector<std::pair<std::string, int>> tree;
    std::vector<std::pair<std::string, std::string>> archive;  // keys changed
    std::string message;                                       // "" passes
  };
  // Rows leave their changes to the rows after them: 30天 mends what 天 broke, and the row that
  // blanks two keys stands last. A bid may have any tree, so its rows can leave the tree empty and
  // keep the one before. Names are compared without regard to case, and the later of two equal
  // ones is named in the message.
  const std::vector<Case> cases = {
      {"names differing in case", kTender, {{"项目", 1}, {"Abc", 2}, {"aBC", 3}}, {}, "aBC：整个项目工程名称有重复，返回！"},
      {"levels 1 and 2 only", kFilingControlPrice, {{"项目", 1}, {"单项", 2}}, {}, "整个项目工程必须是三级目录，返回！"},
      {"last deep row of level 4", kTender, {{"项目", 1}, {"a", 3}, {"b", 4}}, {}, "整个项目工程必须是三级目录，返回！"},
      {"blank name", kTender, {{"项目", 1}, {"  ", 2}, {"c", 3}}, {}, "单项工程或单位工程名称有空值，返回！"},
      {"a bid skips the tree", kBid, {{"a", 1}, {"A", 2}}, {}, ""},
      {"天 alone", kBid, {}, {{"工期要求", "天"}}, "投标工期为空!\n"},
      {"days", kBid, {}, {{"工期要求", "30天"}}, ""},
      {"tender keys", kTender, {{"项目", 1}, {"单项", 2}, {"单位", 3}}, {{"建设单位", ""}, {"工程名称", ""}},
       "项目工程名称为空!\n招标人为空!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty tree in a row means "leave it as it is", not "make a project without rows".
    if (!c.tree.empty()) Tree(c.tree);
    for (const auto& [key, value] : c.archive) fixture.ProjectIni(key, value);
    std::filesystem::remove(Target());
    checks = CannedChecks{};
    fixtures::ScriptedUi ui;
    ExpectStart(ui, c.kind);
    if (c.message.empty()) ExpectEnd(ui, c.kind);
    const xml_export::ExportOutcome outcome = Run(c.kind);
    EXPECT_EQ(outcome.written, c.message.empty());
    if (!c.message.empty()) {
      // One message holds all findings, each ended by a line feed, in the job's own order: the
      // last row blanks 建设单位 before 工程名称, yet the project name is reported first.
      EXPECT_EQ(ui.Messages(), (std::vector<std::string>{c.message}));
      // No check may have run, as the tree and the archive are tested before the first of them.
      EXPECT_TRUE(checks.ran.empty());
    }
  }
  // The ten lines of a control-price project without any archive key, in their order.
  std::filesystem::remove(fixture.ProjectDir() + "/000.GC");
  // With the archive file gone each key reads as blank, so this gives the full list for a control
  // price.
  EXPECT_EQ(xml_export::ArchiveFindings(fixture.ProjectDir() + "/000.GC", BidFormMode::ControlPrice),
            (std::vector<std::string>{"项目工程编号为空!", "项目工程名称为空!", "招标人为空!", "编制单位为空!",
                                      "建设单位法人为空!", "编制单位法人为空!", "编制人为空!", "审核人为空!",
                                      "编制日期为空!", "审核日期为空!"}));
}

TEST_F(ExportJob, AProjectWithoutSummaryDatabaseOrWithABadNumberStopsWithoutMakingAFile) {
  std::filesystem::remove(fixture.ProjectDir() + "/汇总库.DB");
  {
    fixtures::ScriptedUi ui;
    ExpectStart(ui, kBid);
    EXPECT_FALSE(Run(kBid).written);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"汇总库打开失败，请尝试重新计算！"}));
    // SQLite by default creates a missing file when it is opened, which would leave an empty
    // database for the next program to trip over. The job has to stop without that side effect.
    EXPECT_FALSE(platform::FileExists(fixture.ProjectDir() + "/汇总库.DB"));
  }
  {
    fixtures::ScriptedUi ui;
    ExpectStart(ui, kTender);
    xml_export::ExportRequest request = Request(kTender);
    // The project number has to be a single folder name, and this one is a path. The summary
    // database is still missing from the block above, so getting this message and not the other
    // shows that the number is tested first.
    request.project_no = "../P1";
    EXPECT_FALSE(xml_export::ExportBidFile(request, checks).written);
    EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"工程号“../P1”不是一个工程文件夹名，返回！"}));
  }
  EXPECT_TRUE(checks.ran.empty());
}

TEST_F(ExportJob, TheOptionsDialogsSetWhatTheWritersLeaveOut) {
  struct Case {
    const char* name;
    Kind kind;
    std::vector<std::string> actions;
    bool skip_analysis;
    bool skip_zero_measures;
  };
  // The two flags start from opposite sides. A control price keeps the analysis tables unless the
  // box is ticked, so closing the form gives false. A bid leaves out zero measures unless the box
  // is cleared, so closing the form gives true. A tender has no form and leaves out nothing.
  const Case cases[] = {
      {"control price, box ticked", kControlPrice, {"CheckBox1=1", "SpeedButton1"}, true, false},
      {"control price, closed by its close box", kFilingControlPrice, {}, false, false},
      {"bid, confirmed", kBid, {"SpeedButton1"}, false, true},
      {"bid, box cleared", kFilingBid, {"CheckBox1=0", "SpeedButton1"}, false, false},
      {"bid, closed by its close box", kBid, {}, false, true},
      {"tender", kTender, {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Target());
    checks = CannedChecks{};
    DialogSpy ui;
    if (c.kind.mode == BidFormMode::ControlPrice) ui.ExpectForm("请选择清单项目不需要导出的内容", c.actions);
    ui.ExpectSaveFile("", Target());
    if (c.kind.mode == BidFormMode::ControlPrice) ui.ExpectQuestion("是否继续导出招标控制价文件？", Answer::kYes);
    if (c.kind.mode == BidFormMode::Bid) ui.ExpectForm("选择导出费用方式", c.actions);
    if (c.kind.mode == BidFormMode::Bid && !c.kind.filing) ui.ExpectQuestion("五统一预检", Answer::kNo);
    xml_export::ExportSeams seams = xml_export::DefaultExportSeams();
    // Stays empty if the writer is never called, which a pair of false values could not show.
    std::optional<std::pair<bool, bool>> seen;
    // Stands in for one writer to read the flags at the moment of writing, after both dialogs have
    // had their say. It holds seen by reference, so seen must outlive the export.
    seams.write_project_other_info = [&seen](ProjectExport& project, platform::xml::Node) {
      seen.emplace(project.job.skip_analysis_tables, project.job.skip_zero_measures);
    };
    EXPECT_TRUE(xml_export::ExportBidFile(Request(c.kind), checks, seams).written);
    ASSERT_TRUE(seen);
    EXPECT_EQ(*seen, std::make_pair(c.skip_analysis, c.skip_zero_measures));
  }
}

TEST_F(ExportJob, TheRecheckIsShownWithoutStoppingAndTheFileIsHandedToTheConverter) {
  const std::string tools = fixture.root_folder() + "集成工具/";
  // The two entries name the schema file for each standard: the job copies 南宁 for the new standard
  // and 全区 for the old one into the section 区标准验证文件.
  fixture.Mapping("区标准验证文件_南宁", "文件名", "南宁.xsd");
  fixture.Mapping("区标准验证文件_全区", "文件名", "全区.xsd");
  // The converter writes what it was given into a fifo: reading it waits for the start, with no sleep.
  const std::string fifo = tools + "started";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The script finds its own folder through $0, so it does not depend on the working directory,
  // and writes the number of its arguments.
  ASSERT_TRUE(platform::WriteFileBytes(tools + "PXmlC.exe", "#!/bin/sh\necho \"args=$#\" > \"$(dirname \"$(readlink -f \"$0\")\")/started\"\n"));
  // A file written as plain bytes is not executable, and the converter could not start without
  // this bit.
  std::filesystem::permissions(tools + "PXmlC.exe", std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);

  checks.results["recheck"] = {"[1#] 总造价 差值 0.01\r\n"};
  fixtures::ScriptedUi ui;
  ExpectStart(ui, kFilingControlPrice);
  ui.ExpectQuestion("是否继续导出招标控制价文件？", Answer::kYes);
  xml_export::ExportRequest request = Request(kFilingControlPrice);
  request.new_standard = true;
  const xml_export::ExportOutcome outcome = xml_export::ExportBidFile(request, checks);
  EXPECT_TRUE(outcome.written);
  // The main-items report comes first and the recheck second.
  ASSERT_EQ(checks.shown.size(), 2u);
  // The window adds two lines of advice to the report, while outcome.recheck below keeps the bare
  // text.
  EXPECT_EQ(checks.shown[1].first,
            "[1#] 总造价 差值 0.01\r\n\r\n\r\n[清标预检]提示：(1) 差值不等于0将会废标！\r\n" + std::string(30, ' ') +
                "(2) 如差值不等于0的清单项目为补充项目并且无人材机时，请忽略提示。\r\n\r\n");
  EXPECT_EQ(outcome.recheck, "[1#] 总造价 差值 0.01\r\n");
  EXPECT_EQ(IniReadString(tools + "GxZb.QnSys", "区标准验证文件", "文件名", "?"), "南宁.xsd");
  EXPECT_EQ(IniReadString(tools + "ztb.ini", "招投标文件", "文件名", ""), Target());
  EXPECT_EQ(IniReadString(tools + "ztb.ini", "备案", "备案", ""), "1");
  EXPECT_TRUE(outcome.converter_started);
  EXPECT_EQ(ui.Messages(), (std::vector<std::string>{"转换完毕!"}));
  // Opening a fifo for reading waits until a writer opens it, so this line also waits for the
  // converter. If the converter never started, the test would hang here, which is why
  // converter_started is looked at before.
  const int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // Zeroed and read one byte short, so the text always ends in a zero byte.
  char buffer[32] = {};
  EXPECT_GT(read(fd, buffer, sizeof buffer - 1), 0);
  close(fd);
  EXPECT_EQ(std::string(buffer), "args=0\n");  // started bare

  // A tender of the old standard: the entry of the whole region, even an empty one; 备案 stays 1;
  // without a converter the job says so after its completion message.
  std::filesystem::remove(tools + "PXmlC.exe");
  IniWriteString(tools + "GxZb.QnSys", "区标准验证文件_全区", "文件名", "");
  checks = CannedChecks{};
  // Takes over from the first scripted user, which is still in scope but gets nothing of this run.
  fixtures::ScriptedUi second;
  ExpectStart(second, kTender);
  // The target is the file that the first run wrote.
  second.ExpectQuestion("是否覆盖原有文件？", Answer::kYes);
  const xml_export::ExportOutcome tender = Run(kTender);
  EXPECT_TRUE(tender.written);
  EXPECT_FALSE(tender.recheck);
  // The first run left 南宁.xsd in this entry. Getting the default back shows that the blank name
  // replaced it, where skipping a blank would have kept the wrong schema.
  EXPECT_EQ(IniReadString(tools + "GxZb.QnSys", "区标准验证文件", "文件名", "空"), "空");
  EXPECT_EQ(IniReadString(tools + "ztb.ini", "备案", "备案", ""), "1");
  EXPECT_FALSE(tender.converter_started);
  EXPECT_EQ(second.Messages(), (std::vector<std::string>{"转换完毕!", "未能启动转换程序：" + tender.converter}));
  EXPECT_TRUE(tender.converter.ends_with("集成工具/PXmlC.exe"));
}

TEST_F(ExportJob, ABidOffersTheFivePointPrecheckOnTheWrittenFile) {
  // An empty report still means that the pre-check ran; the unset optional is the case where it
  // could not.
  checks.five_point = "";
  fixtures::ScriptedUi ui;
  ExpectStart(ui, kBid);
  ui.ExpectForm("选择导出费用方式", {"SpeedButton1"});
  ui.ExpectQuestion("是否需要导入招标文件进行五统一预检？", Answer::kYes);
  // The blanks around the file name are trimmed, as the path recorded below shows.
  ui.ExpectOpenFile("", "  招标.gxzb ");
  EXPECT_TRUE(Run(kBid).written);
  EXPECT_EQ(checks.five_point_files, (std::vector<std::string>{"招标.gxzb", Target()}));
  EXPECT_EQ(checks.five_point_results, (std::vector<std::string>{""}));

  // Declining the open dialog ends the job silently; a pre-check that could not run shows nothing more.
  checks = CannedChecks{};
  fixtures::ScriptedUi declined;
  ExpectStart(declined, kBid);
  // The first run has already written the target, so this one asks before replacing it. The file
  // is written before the tender is asked for, so declining does not undo the export.
  declined.ExpectQuestion("是否覆盖原有文件？", Answer::kYes);
  declined.ExpectForm("选择导出费用方式", {"SpeedButton1"});
  declined.ExpectQuestion("是否需要导入招标文件进行五统一预检？", Answer::kYes);
  declined.ExpectOpenFile("", std::nullopt);
  EXPECT_TRUE(Run(kBid).written);
  EXPECT_TRUE(checks.five_point_files.empty());
  EXPECT_TRUE(checks.five_point_results.empty());
}

// The host program's road: every choice in the request, so the job asks nothing and a No it carries
// stops the job as the user's would.
TEST_F(ExportJob, ChoicesTheRequestCarriesAreTakenWithoutAsking) {
  struct Case {
    const char* name;
    Kind kind;
    const char* finding;        // a check whose report asks whether to go on; "" none
    bool go_on;
    bool replace;
    bool earlier_file;          // the target exists before the run
    bool written;
    std::optional<std::string> declined;
    std::pair<bool, bool> left_out;  // skip analysis tables, skip zero measures
  };
  // The declined column holds the exact question that a No in the request answered, and it stays
  // unset when nothing was refused. Rows that are not written have no expected flags, because the
  // writer is never reached.
  const Case cases[] = {
      {"control price, analysis left out", kControlPrice, "", true, false, false, true, {}, {true, false}},
      {"bid, zero measures kept", kBid, "tender materials", true, false, false, true, {}, {false, false}},
      {"bid, no to going on", kBid, "tender materials", false, false, false, false, "是否继续导出投标文件？", {}},
      {"tender, existing file kept", kTender, "", true, false, true, false, "是否覆盖原有文件？", {}},
      {"tender, existing file replaced", kTender, "", true, true, true, true, {}, {false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(Target());
    if (c.earlier_file) {
      ASSERT_TRUE(platform::WriteFileBytes(Target(), "earlier"));
    }
    checks = CannedChecks{};
    // Looks at the first character, so an empty name cans nothing.
    if (*c.finding) checks.results[c.finding] = {"x"};
    xml_export::ExportRequest request = Request(c.kind);
    request.target = Target();
    request.replace_existing = c.replace;
    request.go_on_past_findings = c.go_on;
    // Both choices are set in each row, yet count only for their own kind: the control price alone
    // takes the first, and the bid turns its usual true into false through the second. The tender
    // shows false for both.
    request.skip_analysis_tables = true;
    request.keep_zero_measures = true;
    // An empty name is a choice already made, namely no pre-check; left unset, a plain bid would
    // ask.
    request.precheck_tender = "";
    xml_export::ExportSeams seams = xml_export::DefaultExportSeams();
    std::optional<std::pair<bool, bool>> seen;
    seams.write_project_other_info = [&seen](ProjectExport& project, platform::xml::Node) {
      seen.emplace(project.job.skip_analysis_tables, project.job.skip_zero_measures);
    };
    fixtures::ScriptedUi ui;  // expects nothing: any dialog or question fails the test
    const xml_export::ExportOutcome outcome = xml_export::ExportBidFile(request, checks, seams);
    EXPECT_EQ(outcome.written, c.written);
    EXPECT_EQ(outcome.declined_question, c.declined);
    if (c.written) {
      ASSERT_TRUE(seen);
      EXPECT_EQ(*seen, c.left_out);
    }
    // A No to replacing has to leave the earlier file byte for byte as it was.
    if (c.earlier_file && !c.written) {
      std::string bytes;
      ASSERT_TRUE(platform::ReadFileBytes(Target(), bytes));
      EXPECT_EQ(bytes, "earlier");
    }
    EXPECT_TRUE(ui.Unused().empty());
  }
}

TEST_F(ExportJob, AFivePointPrecheckThatCannotRunIsAFaultOfTheWrittenBid) {
  // A converter that starts, so that the pre-check is the only fault there can be.
  const std::string converter = fixture.root_folder() + "集成工具/PXmlC.exe";
  ASSERT_TRUE(platform::WriteFileBytes(converter, "#!/bin/sh\nexit 0\n"));
  std::filesystem::permissions(converter, std::filesystem::perms::owner_exec, std::filesystem::perm_options::add);
  // The same bid twice: first a pre-check that ran and had nothing to say, then one that could not
  // run.
  for (const std::optional<std::string>& report : {std::optional<std::string>(""), std::optional<std::string>()}) {
    std::filesystem::remove(Target());
    checks = CannedChecks{};
    checks.five_point = report;
    xml_export::ExportRequest request = Request(kBid);
    request.target = Target();
    // Set although it is false, because an unset choice would bring up the bid's options form, and
    // no dialog is scripted here.
    request.keep_zero_measures = false;
    request.precheck_tender = " 招标.gxzb ";
    fixtures::ScriptedUi ui;
    const xml_export::ExportOutcome outcome = xml_export::ExportBidFile(request, checks);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(checks.five_point_files, (std::vector<std::string>{"招标.gxzb", Target()}));
    EXPECT_TRUE(outcome.converter_started);
    // The file counts as written in both rounds; only the overall verdict turns false when the
    // pre-check could not run.
    EXPECT_EQ(outcome.Succeeded(), report.has_value());
  }
}

}  // namespace
