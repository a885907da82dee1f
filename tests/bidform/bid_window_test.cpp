#include "bidform/bid_window.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "fixtures/scratch_folder.h"
#include "fixtures/scripted_ui.h"
#include "platform/text.h"

namespace {

using platform::forms::Component;

constexpr int kUnchanged = 99;  // a value that no command puts into a field

struct CommandCase {
  const char* button;
  const char* panel;
  const char* caption;
  int mode;  // kUnchanged: the command leaves the mode alone
  int new_standard;
  int filing_mode;
  bool visible;
};

// Every button of the window and what it puts into the window before its operation runs.
constexpr CommandCase kCommands[] = {
    {"BitBtn4", "Panel4", "导入招标文件 GXZB", -1, 1, kUnchanged, true},
    {"BitBtn9", "Panel4", "导入控制价文件 GXTB", -3, 0, kUnchanged, true},
    {"BitBtn15", "Panel4", "导入控制价文件 GXBF", -3, 0, kUnchanged, false},
    {"SpeedButton5", "Panel4", "浏览招投标文件", kUnchanged, kUnchanged, kUnchanged, true},
    {"SpeedButton3", "Panel4", "预检招投标文件", kUnchanged, kUnchanged, kUnchanged, true},
    {"SpeedButton4", "Panel4", "退    出", kUnchanged, kUnchanged, kUnchanged, true},
    {"BitBtn1", "Panel1", "生成投标文件 GXTB", 1, 1, kUnchanged, false},
    {"BitBtn2", "Panel1", "生成招标文件 GXZB", 0, 1, kUnchanged, false},
    {"BitBtn3", "Panel1", "生成招标控制价文件 GXTB", 2, 1, kUnchanged, false},
    {"SpeedButton1", "Panel1", "工程版本转换", kUnchanged, kUnchanged, kUnchanged, false},
    {"SpeedButton2", "Panel1", "导入工程组价", kUnchanged, kUnchanged, kUnchanged, false},
    {"BitBtn10", "Panel5", "生成投标文件 GXTB", 1, 0, kUnchanged, false},
    {"BitBtn11", "Panel5", "生成招标文件 GXZB", 0, 0, kUnchanged, false},
    {"BitBtn12", "Panel5", "生成招标控制价文件 GXTB", 2, 0, kUnchanged, false},
    {"BitBtn13", "Panel5", "导入招标文件 GXZB", -1, 0, kUnchanged, false},
    {"BitBtn14", "Panel5", "导入控制价文件 GXTB", -3, 0, kUnchanged, false},
    {"BitBtn5", "Panel2", "上控 XML", 2, 0, 1, false},
    {"BitBtn6", "Panel2", "投标 XML", 1, 0, 1, false},
    {"BitBtn7", "Panel2", "招标 XML", 0, 0, 1, false},
    {"BitBtn8", "Panel2", "结算 XML", 1, 0, 1, false},
};

TEST(ElectronicBidWindowTest, EveryButtonSetsItsModeAndFlags) {
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(c.button);
    // The export commands run the export job: a control price first shows its options, then every
    // export asks for the target file; cancelling it ends the job without a word.
    std::optional<fixtures::ScriptedUi> ui;
    if (c.mode >= 0 && c.mode != kUnchanged) {
      ui.emplace();
      if (c.mode == 2) ui->ExpectForm("TFormLoad", {"SpeedButton1"});
      ui->ExpectSaveFile("", std::nullopt);
    }
    TFormPbLz form;
    form.BidFormMode = static_cast<BidFormMode>(kUnchanged);
    form.NewStandard = kUnchanged;
    form.FilingMode = kUnchanged;
    Component& button = form.Find(c.button);
    ASSERT_NE(button.parent, nullptr);
    EXPECT_EQ(button.parent->name(), c.panel);
    EXPECT_EQ(button.caption, c.caption);
    EXPECT_EQ(button.Showing(), c.visible);

    button.Click();
    EXPECT_EQ(static_cast<int>(form.BidFormMode), c.mode);
    EXPECT_EQ(form.NewStandard, c.new_standard);
    EXPECT_EQ(form.FilingMode, c.filing_mode);
    if (ui) {
      EXPECT_TRUE(ui->Messages().empty());
    }
  }
}

TEST(ElectronicBidWindowTest, EachVisibleCommandClosesTheWindow) {
  for (const char* button : {"BitBtn4", "BitBtn9", "SpeedButton5", "SpeedButton3", "SpeedButton4"}) {
    SCOPED_TRACE(button);
    fixtures::ScriptedUi ui;
    ui.ExpectForm("电子标", {button});
    // The browse command asks for the standard and shows that browse window until the user closes it.
    if (std::string_view(button) == "SpeedButton5") {
      ui.ExpectQuestion("区标准", platform::ui::Answer::kYes);
      ui.ExpectForm("TFormReadZtb", {});
    }
    // The import commands start with the file dialog; cancelling it ends the import.
    if (std::string_view(button).starts_with("BitBtn")) ui.ExpectOpenFile("", std::nullopt);
    // The pre-check command shows its window first; closing it closes this one too.
    if (std::string_view(button) == "SpeedButton3") ui.ExpectForm("投标文件预检以及五统一检查", {});
    TFormPbLz form;
    form.ShowModal();
    EXPECT_TRUE(ui.Unused().empty()) << "the window was shown again after the command";
    EXPECT_TRUE(ui.Messages().empty());
  }
}

class WindowShowTest : public ::testing::Test {
 protected:
  void WriteVersion(const std::string& version) {
    fixtures::WriteFile(scratch.path() / "Init.ini",
                        platform::Utf8ToCp936("[软件设置]\r\n工程版本=" + version + "\r\n"));
  }

  fixtures::ScratchFolder scratch;
  TFormPbLz form;
};

TEST_F(WindowShowTest, ShowResetsTheCommandStateAndTakesTheHostsProject) {
  CurrentProjectName = "工程一";
  form.RootFolder = scratch.text() + "/";
  form.ProjectNo = "旧";
  form.FilingMode = 1;
  form.NewStandard = 1;
  form.SpeedButton2.enabled = true;
  form.ImportedUnits = {"a=b"};
  form.FormShow();
  CurrentProjectName.clear();
  EXPECT_EQ(form.ProjectNo, "工程一");
  EXPECT_EQ(form.ProjectsFolder, scratch.text() + "/用户文件");
  EXPECT_FALSE(form.SpeedButton2.enabled);
  EXPECT_EQ(form.FilingMode, 0);
  EXPECT_EQ(form.NewStandard, 0);
  EXPECT_TRUE(form.ImportedUnits.empty());
}

TEST_F(WindowShowTest, V16AnywhereInTheVersionMarksAV16Host) {
  struct Case {
    const char* version;
    bool ini_says_v16;
  };
  for (const Case& c :
       {Case{"V16", true}, Case{"造价V16.2专业版", true}, Case{"V17", false}, Case{"v16", false}, Case{"", false}}) {
    SCOPED_TRACE(c.version);
    WriteVersion(c.version);
    form.RootFolder = scratch.text() + "\\";
    form.FormShow();
    EXPECT_EQ(form.ini_says_v16, c.ini_says_v16);
  }
  form.ini_says_v16 = true;
  form.RootFolder = scratch.text() + "/无此目录/";
  form.FormShow();
  EXPECT_FALSE(form.ini_says_v16) << "a missing settings file";
}

TEST_F(WindowShowTest, ClosingGivesTheApplicationHandleBack) {
  fixtures::ScriptedUi ui;
  ui.ExpectForm("电子标", {"SpeedButton4"});
  ApplicationHandle = 42;
  form.RootFolder = scratch.text() + "/";
  form.ShowModal();
  EXPECT_EQ(ApplicationHandle, 0u);
}

TEST_F(WindowShowTest, AnotherWindowTakingTheActivationClosesItAfterTheCommand) {
  fixtures::ScriptedUi ui;
  ui.ExpectForm("电子标", {"SpeedButton4"});
  form.RootFolder = scratch.text() + "/";
  // A command that only shows a message: the message takes the activation, which closes the window
  // (otherwise it would be put to the user again, which the script does not expect).
  form.SpeedButton4.on_click = [] { platform::ui::ShowMessage("另一个窗口"); };
  form.ShowModal();
  EXPECT_EQ(ui.Messages(), std::vector<std::string>{"另一个窗口"});
}

}  // namespace
