// The pre-check window: its run and its pages, on staging databases connected as a loaded file would
// be, and the loads through its embedded viewers.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ini.h"
#include "common/material_memo.h"
#include "common/wait_message.h"
#include "common/settings.h"
#include "common/text_helpers.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "hostgen/install/solutions_ini.h"
#include "hostgen/samples/sample_xml.h"
#include "platform/shared_folders/paths.h"
#include "precheck/solutions.h"
#include "precheck/precheck_window.h"
#include "precheck_harness.h"

namespace {

using prechecktest::CleanFile;
using prechecktest::Harness;

// Exercises the pre-check in two ways: on a window object inside the test, and through the kdxml
// precheck command on generated sample files. The window tests connect staging databases directly
// or script the open dialog, press the run button and read labels, tables and messages; FormShow
// comes before that and FormClose ends it. A Harness has to exist meanwhile, since its scripted
// user interface collects the messages. The command tests look only at exit status, printed output
// and the staging folders. The label texts are gathered here in tab order, a label that is not
// visible reading "hidden".
std::vector<std::string> Counts(precheck::TFormZtbWty& w) {
  std::vector<std::string> counts;
  for (auto* label : {&w.RzLabel5, &w.RzLabel6, &w.RzLabel7, &w.RzLabel8, &w.RzLabel9, &w.RzLabel10, &w.RzLabel11})
    counts.push_back(label->visible ? label->caption : "hidden");
  return counts;
}


TEST(PrecheckWindow, NoBidFileRefusesTheRunAndChangesNothing) {
  Harness h;
  precheck::TFormZtbWty window;
  window.FormShow();
  window.RzBitBtn3Click();
  EXPECT_EQ(h.ui.Messages(), (std::vector<std::string>{"请导入投标文件或控制价文件！"}));
  // A refused run does not even open the result tables, so a refusal can be told from a run that
  // found nothing.
  EXPECT_FALSE(window.Tables.Dj.Active());
  EXPECT_EQ(Counts(window), std::vector<std::string>(7, "hidden"));
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetReHz);
  window.FormClose();
}

TEST(PrecheckWindow, ACleanPairCountsNothingAndASecondRunDoesNotAccumulate) {
  Harness h;
  CleanFile(h.bid);
  CleanFile(h.tender);
  precheck::TFormZtbWty window;
  window.FormShow();
  window.SqConXmtb.open(h.bid.file(), platform::db::OpenMode::kReadOnly);
  window.SqConXmzb.open(h.tender.file(), platform::db::OpenMode::kReadOnly);
  // The upper-case extension is deliberate input: other tests use .gxtb, and both have to be taken
  // as a bid file.
  window.RzEdit1.text = "/d/bid.GXTB";
  for (int run = 0; run < 2; ++run) {
    window.RzBitBtn3Click();
    EXPECT_EQ(Counts(window), std::vector<std::string>(7, "检查错误汇总：0"));
  }
  EXPECT_TRUE(h.ui.Messages().empty());

  // A planted change in the bid is found once per run, however often the run is pressed.
  window.SqConXmtb.close();
  // Inserted while the window's own connection is closed, and seen after it is opened again. The
  // tender has no 钢材, so the row gives one extra-material finding.
  h.bid.Row("甲方指定暂估价材料", {{"工程ID", "3"}, {"名称", "钢材"}});
  window.SqConXmtb.open(h.bid.file(), platform::db::OpenMode::kReadOnly);
  window.RzBitBtn3Click();
  window.RzBitBtn3Click();
  // Two presses have run on the changed bid; without clearing, the table would hold two rows.
  EXPECT_EQ(window.Tables.QtW.RecordCount(), 1u);
  EXPECT_EQ(window.RzLabel11.caption, "检查错误汇总：1");
  // Choosing another file (here cancelled) hides the counts; the findings stay until the next run.
  h.ui.ExpectOpenFile("", std::nullopt);
  // The scripted dialog returns no file. The counts are hidden all the same, while the open
  // connection and the rows stay as they were.
  window.RzBitBtn1Click();
  EXPECT_EQ(Counts(window), std::vector<std::string>(7, "hidden"));
  EXPECT_EQ(window.Tables.QtW.RecordCount(), 1u);
  EXPECT_TRUE(window.SqConXmtb.is_open());
  window.FormClose();
  // Closing the form has to release both connections and the embedded viewer, not just hide the
  // window.
  EXPECT_FALSE(window.SqConXmtb.is_open());
  EXPECT_FALSE(window.SqConXmzb.is_open());
  EXPECT_EQ(window.BidViewer, nullptr);
}

TEST(PrecheckWindow, WithoutATenderTheComparisonCountsReadZero) {
  Harness h;
  CleanFile(h.bid);
  precheck::TFormZtbWty window;
  window.FormShow();
  window.SqConXmtb.open(h.bid.file(), platform::db::OpenMode::kReadOnly);
  window.RzEdit1.text = "/d/bid.gxtb";
  window.RzBitBtn3Click();
  // The missing tender is reported once, and the run still goes on to its end, so the comparison
  // tabs read zero and are not hidden.
  EXPECT_EQ(h.ui.Messages(), (std::vector<std::string>{"五统一检查需要导入招标文件！"}));
  EXPECT_EQ(Counts(window), std::vector<std::string>(7, "检查错误汇总：0"));
  window.FormClose();
}

TEST(PrecheckWindow, AFailingRunShowsOneMessageClosesItsWaitWindowAndKeepsItsFindings) {
  Harness h;
  CleanFile(h.bid);
  CleanFile(h.tender);
  auto unit = h.bid.Unit(h.bid.Root(), "安装");
  // The zero unit price gives a finding early in the run, before the dropped table stops it.
  h.bid.Item("清单表", unit, {{"编号", "A1"}, {"综合单价", "0"}});
  // The day-work comparison cannot read its table: the run ends there.
  h.bid.connection().exec("DROP TABLE 计日工");
  precheck::TFormZtbWty window;
  window.FormShow();
  window.SqConXmtb.open(h.bid.file(), platform::db::OpenMode::kReadOnly);
  window.SqConXmzb.open(h.tender.file(), platform::db::OpenMode::kReadOnly);
  window.RzEdit1.text = "/d/bid.gxtb";
  window.RzBitBtn3Click();
  // Asserted, not just expected, because the next line indexes the first message.
  ASSERT_EQ(h.ui.Messages().size(), 1u);
  EXPECT_NE(h.ui.Messages()[0].find("计日工"), std::string::npos) << h.ui.Messages()[0];
  // PubMessage has to be null again after the failure, or the wait window would stay up.
  EXPECT_EQ(PubMessage, nullptr);
  EXPECT_EQ(window.Tables.Dj.RecordCount(), 1u);
  // The rows found so far are kept but no count is shown, so a partial result cannot be read as a
  // complete one.
  EXPECT_EQ(Counts(window), std::vector<std::string>(7, "hidden"));
  EXPECT_FALSE(window.Running());
  window.FormClose();
}

TEST(PrecheckWindow, ASummaryButtonOpensItsTabWithTheSolutionOfItsCurrentRow) {
  Harness h;
  hostgen::WriteSolutionsIni(h.folder.path());
  // The window reads its solutions from the host folder, so the ini file written above is found
  // only once that folder is set. The setting outlives the window and is cleared at the end of the
  // test.
  SetHostExeFolder(h.folder.text());
  auto unit = h.bid.Unit(h.bid.Root(), "土建");
  h.bid.Item("清单表", unit, {{"编号", "A1"}, {"综合单价", "0"}});
  precheck::TFormZtbWty window;
  window.FormShow();
  window.SqConXmtb.open(h.bid.file(), platform::db::OpenMode::kReadOnly);
  window.RzEdit1.text = "/d/bid.XML";  // a filing file: no comparison
  window.RzBitBtn3Click();
  window.SpeedButton4.Click();
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetDj);
  // The expected lines are read from the same ini file, so a change to the solution's wording does
  // not break the test.
  EXPECT_EQ(window.RzMemo1.lines,
            SplitText(IniReadString(precheck::SolutionsFile(h.folder.text()), "清单综合单价为零", "解决方法", ""),
                      FieldSeparator));
  // Without this check, a missing section or key would leave both sides of the comparison above
  // empty and let it pass.
  EXPECT_FALSE(window.RzMemo1.lines.empty());
  SetHostExeFolder({});
  window.FormClose();
}

TEST(PrecheckWindow, ARefusedFileLeavesTheConnectionClosed) {
  Harness h;
  fixtures::MakeHostInstallation(h.folder.path());
  SetHostExeFolder(h.folder.text());
  const std::string foreign = h.folder / "foreign.GXTB";
  // Well-formed XML with the right extension but another standard's root element, so the refusal
  // has to come from the content.
  fixtures::WriteFile(foreign, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><ConstructionProject/>");
  precheck::TFormZtbWty window;
  window.FormShow();
  h.ui.ExpectOpenFile("", foreign);
  window.RzBitBtn1Click();
  EXPECT_EQ(h.ui.Messages(), (std::vector<std::string>{"该文件不属于区标准文件，请重新选择导入！"}));
  EXPECT_FALSE(window.SqConXmtb.is_open());
  // The path stays empty after a refusal, which is why the run below stops with the same message
  // as when no file was ever chosen.
  EXPECT_EQ(window.RzEdit1.text, "");
  window.RzBitBtn3Click();
  // Looks at the last message only, since the refusal of the file is still first in the list.
  EXPECT_EQ(h.ui.Messages().back(), "请导入投标文件或控制价文件！");
  SetHostExeFolder({});
  window.FormClose();
}

}  // namespace

// kdxml precheck on sample files written by the sample builder: both loaded through the window's
// buttons (one project name, two staging folders), the run, and the findings as JSON.
class PrecheckCommandTest : public ::testing::Test {
 protected:
  // Each test gets a newly set up host folder. A fatal failure here keeps the test body from
  // running.
  void SetUp() override { ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host"}), 0); }
  // Takes the options by value because it overwrites the sizes to keep the files small; the kind
  // and the attribute rules set by the caller are kept.
  std::string Sample(const std::string& name, hostgen::SampleOptions options) {
    options.units = 1;
    options.items_per_unit = 2;
    options.quotas_per_item = 1;
    const std::string file = scratch / name;
    hostgen::WriteSampleFile(file, options);
    return file;
  }
  // Puts the root folder and the command name before the caller's arguments. The output holds only
  // the latest run, so a test can use one string for several runs.
  int Precheck(std::vector<std::string> arguments, std::string& output) {
    arguments.insert(arguments.begin(), {"--root", root.string(), "precheck"});
    return fixtures::RunKdxml(arguments, output);
  }

  // Has to be declared before root, whose initializer takes its path; members are initialized in
  // the order of declaration.
  fixtures::ScratchFolder scratch;
  std::filesystem::path root = scratch.path() / "程序";
};

TEST_F(PrecheckCommandTest, ComparesARenamedFeeStandardAndPrintsTheFindingsAsJson) {
  hostgen::SampleOptions tender;
  hostgen::SampleOptions bid;
  bid.kind = hostgen::SampleKind::kBid;
  // The rule names an element, an attribute and the new value. It applies to the bid alone, so the
  // fee standard's name is the planted difference between the files.
  bid.attribute_rules = {{"取费标准明细", "取费标准名称", "改过的取费标准"}};
  std::string output;
  const int status = Precheck({Sample("bid.gxtb", bid), "--tender", Sample("tender.gxzb", tender), "--json"}, output);
  // Status 1 goes with a run that ended and has findings; the end of the JSON, checked below,
  // shows that it was not an error.
  EXPECT_EQ(status, 1) << output;
  // The import message appears twice, once for the bid and once for the tender.
  EXPECT_TRUE(output.starts_with("{\"messages\":[\"导入完成！\",\"导入完成！\"")) << output;
  EXPECT_NE(output.find("{\"table\":\"MemTableQfW\",\"label\":\"五统一取费检查\",\"caption\":\"检查错误汇总："),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("\"错误类型\":\"【取费标准名称错误】\",\"错误项\":\"改过的取费标准\""), std::string::npos)
      << output;
  // Both samples carry the same project name, so that check must stay silent.
  EXPECT_EQ(output.find("【项目名称不符】"), std::string::npos) << output;
  // Each table under its grid's titles, in the grid's order.
  EXPECT_NE(output.find("\"MemTableQfW\":{\"columns\":[\"工程名称\",\"序号\",\"名称\",\"错误类型\",\"错误项\","
                        "\"正确项\",\"记录\"],\"rows\":[{\"工程名称\":"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("\"MemTableJs\":{\"columns\":[\"工程名称\",\"编号\",\"费用名称\",\"投标金额\",\"计算金额\","
                        "\"差值\",\"错误类型\",\"记录\"]"),
            std::string::npos)
      << output;
  // The run went to its end: the object says so after the tables.
  EXPECT_TRUE(output.ends_with("]}},\"ran\":true,\"error\":null}\n")) << output;
  // The project name is the same in both files, so the suffixes _0 and _1 keep the second load
  // from landing in the first one's folder.
  for (const char* slot : {"_0", "_1"})
    EXPECT_TRUE(std::filesystem::exists(
        platform::ResolvePath((root / "tmp" / ("南宁市某中学教学楼建设项目" + std::string(slot)) / "ztb.db").string())));
}

TEST_F(PrecheckCommandTest, PrintsEachTabsFindingsUnderItsGridsTitles) {
  hostgen::SampleOptions tender;
  hostgen::SampleOptions bid;
  bid.kind = hostgen::SampleKind::kBid;
  bid.attribute_rules = {{"取费标准明细", "取费标准名称", "改过的取费标准"}};
  std::string output;
  EXPECT_EQ(Precheck({Sample("bid.gxtb", bid), "--tender", Sample("tender.gxzb", tender)}, output), 1);
  const std::size_t tab = output.find("五统一取费检查 检查错误汇总：");
  ASSERT_NE(tab, std::string::npos) << output;
  // The titles are on the line right after the tab's heading, so that one line is cut out and
  // searched on its own.
  const std::size_t line = output.find('\n', tab) + 1;
  const std::string titles = output.substr(line, output.find('\n', line) - line);
  std::size_t at = 0;
  for (const char* title : {"工程名称", "序号", "名称", "错误类型", "错误项", "正确项", "记录"}) {
    // Each search starts where the last title was found, which enforces the order. 名称 is also the
    // end of 工程名称; starting from 序号 makes sure that the third column is meant.
    at = titles.find(title, at);
    ASSERT_NE(at, std::string::npos) << title << " in " << titles;
  }
  EXPECT_NE(output.find("改过的取费标准", line), std::string::npos) << output;
}

TEST_F(PrecheckCommandTest, LocatesAFindingInTheBidAndTheTendersRowInTheTender) {
  hostgen::SampleOptions tender;
  hostgen::SampleOptions bid;
  bid.kind = hostgen::SampleKind::kBid;
  bid.attribute_rules = {{"取费标准明细", "取费标准名称", "改过的取费标准"}};
  const std::string bid_file = Sample("bid.gxtb", bid);
  const std::string tender_file = Sample("tender.gxzb", tender);
  std::string output;
  // The argument is a table name and a row counted from zero. The run still exits with 1 because
  // the findings are there, whether or not a row is located.
  EXPECT_EQ(Precheck({bid_file, "--tender", tender_file, "--locate", "MemTableQfW:0", "--json"}, output), 1);
  // Beside where the viewer shows it, the tender's row the window shows below the finding, under the
  // titles of the tender-data grid.
  EXPECT_NE(output.find(",\"located\":{\"page\":\"浏览投标文件\",\"node\":\"1#教学楼建筑工程\",\"project_id\":\"3\","
                        "\"sheet\":\"取费标准\",\"row\":0,\"tender_data\":{\"columns\":[\"工程名称\",\"序号\",\"名称\","
                        "\"费率\",\"记录\"],\"rows\":[{\"工程名称\":\"1#教学楼建筑工程\",\"序号\":\"1\","),
            std::string::npos)
      << output;
  // A tender-data table can be named too; the row is then located in the viewer of the tender
  // file, not of the bid.
  EXPECT_EQ(Precheck({bid_file, "--tender", tender_file, "--locate", "MemTableQfzW:0"}, output), 1);
  const std::size_t located = output.find("located: 浏览招标文件 | 1#教学楼建筑工程 (3) | 取费标准 | row 0\n");
  ASSERT_NE(located, std::string::npos) << output;
  // Cut from the located line on, because the same words also occur in the result tables printed
  // before it.
  const std::string tender_data = output.substr(located);
  EXPECT_NE(tender_data.find("招标文件数据 (MemTableQfzW):\n"), std::string::npos) << tender_data;
  for (const char* text : {"工程名称", "序号", "费率", "记录", "1#教学楼建筑工程", "取费标准"})
    EXPECT_NE(tender_data.find(text), std::string::npos) << text << " in " << tender_data;
  // A row past the end of the table: the run went through and its results are printed, then the
  // number of rows the table has.
  EXPECT_EQ(Precheck({bid_file, "--tender", tender_file, "--locate", "MemTableQfW:9"}, output), 1);
  // The two positions are compared below: asking for a row that does not exist must not cost the
  // user the results, which come first.
  const std::size_t results = output.find("五统一取费检查 检查错误汇总：");
  const std::size_t note = output.find("kdxml: no finding MemTableQfW:9 to locate: MemTableQfW has ");
  ASSERT_NE(results, std::string::npos) << output;
  ASSERT_NE(note, std::string::npos) << output;
  EXPECT_LT(results, note) << output;
  // The earlier run did print a located line, so this also depends on the output being replaced by
  // each run.
  EXPECT_EQ(output.find("located:"), std::string::npos) << output;
  // A table that is none of the window's is a usage error.
  EXPECT_EQ(Precheck({bid_file, "--tender", tender_file, "--locate", "MemTableXx:0"}, output), 2);
  EXPECT_NE(output.find("no finding MemTableXx:0"), std::string::npos) << output;
}

// The other items' tender data reads under the grid's own title of the amount, 金额或数量.
TEST_F(PrecheckCommandTest, TheOtherItemsTenderDataShowsItsAmountUnderItsGridsTitle) {
  hostgen::SampleOptions tender;
  hostgen::SampleOptions bid;
  bid.kind = hostgen::SampleKind::kBid;
  // Renaming the bid's other items leaves the tender's names without a match. Missing items are
  // listed before extra ones and carry the tender's row, so row 0 has tender data to show.
  bid.attribute_rules = {{"其他项目明细", "名称", "改过的名称"}};
  const std::string bid_file = Sample("bid.gxtb", bid);
  const std::string tender_file = Sample("tender.gxzb", tender);
  std::string output;
  EXPECT_EQ(Precheck({bid_file, "--tender", tender_file, "--locate", "MemTableQtW:0", "--json"}, output), 1);
  EXPECT_NE(output.find("\"tender_data\":{\"columns\":[\"工程名称\",\"序号\",\"名称\",\"单位\",\"金额或数量\",\"记录\"],"
                        "\"rows\":[{\"工程名称\":"),
            std::string::npos)
      << output;
  EXPECT_EQ(Precheck({bid_file, "--tender", tender_file, "--locate", "MemTableQtW:0"}, output), 1);
  const std::size_t tender_data = output.find("招标文件数据 (MemTableQtzW):\n");
  ASSERT_NE(tender_data, std::string::npos) << output;
  // Searched from the tender-data heading on, so that a title printed earlier in the output cannot
  // satisfy the check.
  EXPECT_NE(output.find("金额或数量", tender_data), std::string::npos) << output;
}

TEST_F(PrecheckCommandTest, AFileOfAnotherStandardIsRefusedAndNothingRuns) {
  const std::string foreign = scratch / "gb.gxtb";
  fixtures::WriteFile(foreign, "<?xml version=\"1.0\"?><ConstructionProject Name=\"x\"/>");
  std::string output;
  // Status 1 is also what a refused file gives, so the status alone does not tell findings from a
  // run that never started.
  EXPECT_EQ(Precheck({foreign, "--json"}, output), 1);
  // The host's note on the file's kind, then the refusals, are on stderr as well (read here before the
  // JSON) and in the JSON object's messages.
  const std::string note = "kdxml: " + foreign +
                           " is a national-standard file (ConstructionProject), where precheck BID takes a bid file "
                           "(文件类型 1) or a control-price file (文件类型 2)";
  const std::string not_loaded = "kdxml: the bid file " + foreign + " was not loaded: the pre-check did not run";
  // The output starts with what went to stderr, so the plain lines are checked here and the JSON
  // separately from its first brace.
  EXPECT_TRUE(output.starts_with(note + "\n该文件不属于区标准文件，请重新选择导入！\n")) << output;
  // The messages are in the order they arose: the note on the file's kind, the refusal of the
  // file, the refusal of the run and the command's closing note. The first tab is still listed,
  // with an empty caption and a count of 0.
  EXPECT_TRUE(output.substr(output.find('{')).starts_with(
      "{\"messages\":[\"" + note + "\",\"该文件不属于区标准文件，请重新选择导入！\",\"请导入投标文件或控制价文件！\",\"" +
      not_loaded + "\"],"
      "\"counts\":[{\"table\":\"MemTableDj\",\"label\":\"清单单价为零\",\"caption\":\"\",\"count\":0}"))
      << output;
}
