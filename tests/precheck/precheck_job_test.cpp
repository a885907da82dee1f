// The pre-check job: what its outcome says of a refused, a stopped and an ended run, and that the
// window shows the outcome it was given.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "precheck/precheck_job.h"
#include "precheck/precheck_window.h"
#include "precheck_harness.h"

namespace {

using prechecktest::CleanFile;
using prechecktest::Harness;

// A window with the harness's databases connected as loaded files are.
struct ConnectedWindow {
  // Opens the connections directly in place of a load through the viewers. The path in RzEdit1
  // need not exist; it only stands for a chosen bid file, without which the run is refused.
  // RzEdit2 is left alone even with a tender.
  explicit ConnectedWindow(Harness& h, bool with_tender) {
    window.FormShow();
    window.SqConXmtb.open(h.bid.file(), platform::db::OpenMode::kReadOnly);
    if (with_tender) window.SqConXmzb.open(h.tender.file(), platform::db::OpenMode::kReadOnly);
    window.RzEdit1.text = "/d/bid.gxtb";
  }
  // Runs even when an assertion leaves the test early. A window declared after its harness is
  // closed before the harness and its databases go.
  ~ConnectedWindow() { window.FormClose(); }
  precheck::PrecheckRequest Request() const { return {window.RzEdit1.text, window.RzEdit2.text}; }
  precheck::TFormZtbWty window;
};

TEST(PrecheckJob, ARefusedOrStoppedRunNamesWhatStoppedItAsShownAndKeepsTheFindingsSoFar) {
  {
    // The inner scope ends this harness and window before the next are made, so the messages of
    // the two runs stay apart.
    Harness h;
    precheck::TFormZtbWty window;
    window.FormShow();
    const precheck::PrecheckOutcome outcome = precheck::RunPrecheck(window, {});
    EXPECT_FALSE(outcome.ran);
    EXPECT_EQ(h.ui.Messages(), std::vector<std::string>{outcome.error});
    EXPECT_EQ(outcome.error, "请导入投标文件或控制价文件！");
    // A refused run still returns all seven tabs, with their tables not open. The assertion guards
    // the indexing that follows.
    ASSERT_EQ(outcome.tabs.size(), 7u);
    EXPECT_FALSE(outcome.tabs[0].findings.open);
    EXPECT_FALSE(outcome.HasFindings());
    window.FormClose();
  }
  Harness h;
  CleanFile(h.bid);
  CleanFile(h.tender);
  auto unit = h.bid.Unit(h.bid.Root(), "安装");
  // The zero unit price is found before the run reaches the day-work comparison, so there is a
  // finding to keep when that one fails.
  h.bid.Item("清单表", unit, {{"编号", "A1"}, {"综合单价", "0"}});
  // The day-work comparison cannot read its table: the run ends there.
  h.bid.connection().exec("DROP TABLE 计日工");
  ConnectedWindow connected(h, true);
  const precheck::PrecheckOutcome outcome = precheck::RunPrecheck(connected.window, connected.Request());
  EXPECT_FALSE(outcome.ran);
  EXPECT_EQ(h.ui.Messages(), std::vector<std::string>{outcome.error});
  EXPECT_NE(outcome.error.find("计日工"), std::string::npos) << outcome.error;
  EXPECT_TRUE(outcome.HasFindings());
  // A stopped run has the row count but no caption; the caption is filled in only when the run
  // gets to its end.
  EXPECT_EQ(outcome.tabs[0].count, 1u);
  EXPECT_EQ(outcome.tabs[0].count_caption, "");
  EXPECT_FALSE(connected.window.Running());
}

TEST(PrecheckJob, AnEndedRunHoldsEachTabAsItsGridShowsItAndTheWindowShowsTheSameCounts) {
  Harness h;
  CleanFile(h.bid);
  CleanFile(h.tender);
  // The tender has no provisional material, so this one is extra and becomes the single row of the
  // last tab.
  h.bid.Row("甲方指定暂估价材料", {{"工程ID", "3"}, {"名称", "钢材"}});
  ConnectedWindow connected(h, true);
  precheck::TFormZtbWty& window = connected.window;
  const precheck::PrecheckOutcome outcome = precheck::RunPrecheck(window, connected.Request());
  ASSERT_TRUE(outcome.ran) << outcome.error;
  EXPECT_EQ(outcome.error, "");
  // The tender counts as loaded although this test never put a path in RzEdit2.
  EXPECT_TRUE(outcome.tender_loaded);
  std::vector<std::string> headings;
  for (const precheck::ResultTab& tab : outcome.tabs) headings.push_back(tab.heading);
  EXPECT_EQ(headings, (std::vector<std::string>{"清单单价为零", "计算错误检查", "综合信息检查", "五统一取费检查",
                                                "清单项目符合性检查", "措施项目符合性检查", "其他项目符合性检查"}));
  const precheck::ResultTab& other = outcome.tabs[6];
  EXPECT_EQ(other.findings.name, "MemTableQtW");
  EXPECT_EQ(other.count_caption, "检查错误汇总：1");
  ASSERT_EQ(other.findings.rows.size(), 1u);
  // The material's name is looked for in any cell, so the check does not depend on the order of
  // the grid's columns.
  std::vector<std::string> shown;
  for (const precheck::FindingCell& cell : other.findings.rows[0]) shown.push_back(cell.Shown());
  EXPECT_NE(std::find(shown.begin(), shown.end(), "钢材"), shown.end());
  EXPECT_TRUE(outcome.HasFindings());

  // The window's run shows those counts; the grids' tables keep their rows and their current row.
  window.Tables.QtW.MoveTo(0);
  // This is the second run on the same window. A caption still reading 1 shows that the first
  // run's finding was cleared and not added to.
  window.RzBitBtn3Click();
  EXPECT_EQ(window.RzLabel11.caption, "检查错误汇总：1");
  EXPECT_EQ(window.RzLabel5.caption, "检查错误汇总：0");
  EXPECT_EQ(window.RzPageControl1.active_page(), &window.TabSheetReHz);
  // Sets the current row first, because the checks below want the copy of the rows to leave it
  // where it was.
  window.Tables.QtW.MoveTo(0);
  EXPECT_EQ(precheck::FindingTableOf(window.Tables.QtW).rows.size(), 1u);
  EXPECT_EQ(window.Tables.QtW.CurrentRow(), 0u);
}

}  // namespace
