/*
 * Drives the check window and the report window without a screen. A ScriptedUi supplies the
 * answers to dialogs in the order in which the test queued them and collects the messages shown,
 * and ReportCapture also keeps the text and caption of a report. The format check starts a real
 * shell script in place of the validator, with two fifos to keep test and script in step.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checks/check_report.h"
#include "checks/check_window.h"
#include "common/settings.h"
#include "fixtures/scratch_folder.h"
#include "report_capture.h"

namespace {

TEST(CheckWindow, ShowTicksAllButThePrecheckAndSelectAllTicksOrClearsAll) {
  fixtures::ScriptedUi ui;
  TFormCheck window;
  // The window is filled with leftovers first, so the checks below show that FormShow resets it
  // and not just that a new window is empty.
  window.chk1.checked = true;
  window.RMemo.SetText("old");
  window.EdtZbf.text = "a.gxzb";
  window.EdtTKbf.text = "b.gxtb";
  window.FormShow();
  EXPECT_FALSE(window.chk1.checked);
  EXPECT_EQ(window.RMemo.Text(), "");
  EXPECT_EQ(window.EdtZbf.text, "");
  EXPECT_EQ(window.EdtTKbf.text, "");
  ASSERT_EQ(window.CheckListBox1.items.size(), 7u);
  EXPECT_EQ(window.CheckListBox1.items.back(), "招投标文件五统一预检");
  EXPECT_EQ(window.CheckListBox1.checked, std::vector<bool>({true, true, true, true, true, true, false}));
  // FormShow left chk1 unticked, so the first click ticks it and with it the whole list, including
  // the precheck that FormShow leaves out. The second click clears the whole list.
  window.chk1.Click();
  EXPECT_EQ(window.CheckListBox1.checked, std::vector<bool>(7, true));
  window.chk1.Click();
  EXPECT_EQ(window.CheckListBox1.checked, std::vector<bool>(7, false));
}

TEST(CheckWindow, FileButtonsTakeTheTrimmedPathAndCancelChangesNothing) {
  fixtures::ScriptedUi ui;
  TFormCheck window;
  ui.ExpectOpenFile("", std::string("  /p/招标.gxzb "));
  window.btZbf.Click();
  EXPECT_EQ(window.EdtZbf.text, "/p/招标.gxzb");
  // The nullopt stands for a cancelled dialog, after which the path chosen before must remain.
  ui.ExpectOpenFile("", std::nullopt);
  window.btZbf.Click();
  EXPECT_EQ(window.EdtZbf.text, "/p/招标.gxzb");
  ui.ExpectOpenFile("", std::string("/p/投标.gxtb"));
  window.btTKbf.Click();
  EXPECT_EQ(window.EdtTKbf.text, "/p/投标.gxtb");
}

// Reads a fifo to its end; opening it waits for the writer, so no sleep is needed.
std::string ReadFifo(const std::string& fifo) {
  const int fd = open(fifo.c_str(), O_RDONLY);
  // The failure is returned as text, so the caller's comparison prints it.
  if (fd < 0) return "cannot open " + fifo;
  std::string text;
  char buffer[64];
  // read gives 0 once the writer has closed its end and -1 on an error; both end the loop.
  for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(got));
  close(fd);
  return text;
}

TEST(CheckWindow, FormatCheckStartsTheValidatorBareAndGoesOnWithoutWaitingOrReporting) {
  fixtures::ScratchFolder folder;
  SetHostExeFolder(folder.text());
  const std::string gate = folder / "gate";
  const std::string result = folder / "result";
  // Both fifos must exist before the click, since the script opens them by name.
  ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(result.c_str(), 0600), 0);
  fixtures::ScriptedUi ui;
  TFormCheck window;

  // The validator waits at the gate until the test opens it: the click must come back before that.
  fixtures::WriteFile(
      folder.path() / "xmltest.exe",
      "#!/bin/sh\nd=$(dirname \"$(readlink -f \"$0\")\")\nread go < \"$d/gate\"\necho \"args=$#\" > \"$d/result\"\n");
  // The add option keeps the permissions the file already has. Without the execute bit the script
  // could not be started.
  std::filesystem::permissions(folder.path() / "xmltest.exe", std::filesystem::perms::owner_exec,
                               std::filesystem::perm_options::add);
  // If the click waited for the validator, the test would hang here, because the script cannot
  // pass the gate before the lines below open it.
  window.spdGSC.Click();
  // Opening a fifo for writing blocks until a reader opens it, so getting past this line shows
  // that the script is running.
  const int fd = open(gate.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "go\n", 3), 3);
  close(fd);
  // The script writes its argument count, and 0 means that it was started without arguments.
  EXPECT_EQ(ReadFifo(result), "args=0\n");
  EXPECT_TRUE(ui.Messages().empty());

  // Without the program nothing is started, written or shown.
  std::filesystem::remove(folder.path() / "xmltest.exe");
  const auto before = std::distance(std::filesystem::directory_iterator(folder.path()), {});
  window.spdGSC.Click();
  // The click leaves nothing to look at, so the check is also called directly. Its outcome names
  // the program it looked for even when that is not there.
  const checks::FormatCheckOutcome missing = checks::RunFormatCheck({});
  EXPECT_EQ(missing.program, FormatValidatorPath());
  EXPECT_FALSE(missing.found);
  EXPECT_FALSE(missing.started);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), before);
  EXPECT_TRUE(ui.Messages().empty());
  // The folder is set outside the window and outlives it, so it is cleared for the tests that
  // follow.
  SetHostExeFolder({});
}

TEST(ResultWindow, BlankReports) {
  struct Case {
    std::string report;
    bool blank;
  };
  // Blanks, tabs, CR and LF in any of these mixtures count as blank. One other character, as in
  // the last case, makes it a report.
  const Case cases[] = {{"", true}, {"\r\n\r\n", true}, {" \t\r\n \n\r\n\r", true}, {"\r\n x\r\n", false}};
  for (const Case& c : cases) EXPECT_EQ(IsBlankReport(c.report), c.blank) << c.report;
}

TEST(ResultWindow, ShowsTheReportUntilClosedAndForgetsTheWindow) {
  checks_test::ReportCapture ui;
  // Announces the form that is about to open and the button that closes it, and so must come
  // before the call that shows it.
  ui.ExpectForm("TFormChRe", {"SpeedButton1"});
  ShowCheckReport("第一行\r\n第二行\r\n", "单价措施分部下面不能直接挂定额，请检查以下分部：");
  ASSERT_EQ(ui.reports.size(), 1u);
  EXPECT_EQ(ui.reports[0], "第一行\r\n第二行\r\n");
  EXPECT_EQ(ui.captions[0], "单价措施分部下面不能直接挂定额，请检查以下分部：");
  // The global pointer is null again once the window is closed, so it does not point to a window
  // that is gone.
  EXPECT_EQ(FormChRe, nullptr);
}

TEST(ResultWindow, FivePointResultIsTheWarnedReportOrTheNotice) {
  checks_test::ReportCapture ui;
  // No form is announced for this call: a blank report leads to a plain message instead of the
  // report window.
  ShowFivePointResult("\r\n \r\n");
  EXPECT_EQ(ui.Messages(), std::vector<std::string>({"检测完成，未发现五统一问题!"}));
  ui.ExpectForm("TFormChRe", {"SpeedButton1"});
  ShowFivePointResult("x\r\n");
  ASSERT_EQ(ui.reports.size(), 1u);
  // LF CR LF CR before and after the warning make empty lines around it in the memo.
  EXPECT_EQ(ui.reports[0].rfind("x\r\n\r\n\r\n", 0), 0u) << ui.reports[0];
  EXPECT_NE(ui.reports[0].find("警告：请认真检查以上信息，如投标文件不响应招标文件，将有可能扣分或废标！\r\n\r\n"),
            std::string::npos);
}

}  // namespace
