/*
 * Checks the input dialogs with answers scripted in a ScriptedUi instead of a real user. An answer
 * has to be queued before the call that asks for it; the tests then look at the result, the values
 * passed in by reference and the history lists. InputText works on list 0 of the shared
 * InputHistory(), while InputWin2 is handed its lists by the caller.
 */
#include "common/input_history_box.h"

#include <gtest/gtest.h>

#include "fixtures/scripted_ui.h"

namespace {

class InputTextTest : public ::testing::Test {
 protected:
  // B in the middle makes a move to the top visible: A, B, C becomes B, A, C.
  void SetUp() override { InputHistory().lists[0] = {"A", "B", "C"}; }
  // The history is shared beyond the fixture object, so entries left here would reach later tests.
  void TearDown() override { InputHistory().lists[0].clear(); }
  std::vector<std::string>& history() { return InputHistory().lists[0]; }
  fixtures::ScriptedUi ui_;
};

TEST_F(InputTextTest, ConfirmedValueIsReturnedAndMovesToTheTopWithoutACopy) {
  ui_.ExpectInput("工程号", "B");
  std::string value = "old";
  EXPECT_TRUE(InputText("请输入工程号", value));
  EXPECT_EQ(value, "B");
  EXPECT_EQ(history(), (std::vector<std::string>{"B", "A", "C"}));
}

TEST_F(InputTextTest, CancelLeavesValueAndHistoryUnchanged) {
  ui_.ExpectInput("工程号", std::nullopt);
  std::string value = "old";
  EXPECT_FALSE(InputText("请输入工程号", value));
  EXPECT_EQ(value, "old");
  EXPECT_EQ(history(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(InputTextTest, EmptyConfirmationLeavesTheHistoryUnchanged) {
  ui_.ExpectInput("工程号", "");
  std::string value = "old";
  // An empty confirmation still counts as confirmed: the result is true and the old value is
  // overwritten, unlike after a cancel.
  EXPECT_TRUE(InputText("请输入工程号", value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(history(), (std::vector<std::string>{"A", "B", "C"}));
}

TEST_F(InputTextTest, TheUserSeesThePromptUnderTheWindowCaption) {
  // The script gives just a part of the prompt; the full text is checked on the transcript below.
  ui_.ExpectInput("工程号", "X");
  std::string value = "P1";
  InputText("请输入工程号", value);
  ASSERT_EQ(ui_.transcript().size(), 1u);
  EXPECT_EQ(ui_.transcript()[0].text, "请输入工程号");
  EXPECT_EQ(ui_.transcript()[0].caption, "输入窗");
  EXPECT_EQ(history().front(), "X");
}

TEST_F(InputTextTest, PasswordIsReturnedAsTypedButNeitherKeptNorRecorded) {
  ui_.ExpectInput("密码", "s3cret");
  std::string value;
  // The call is the same as for ordinary text; nothing but the prompt differs.
  EXPECT_TRUE(InputText("请输入密码", value));
  EXPECT_EQ(value, "s3cret");
  EXPECT_EQ(history(), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(ui_.transcript()[0].answer, "***");
}

TEST(InputWinTest, TwoFieldsAndEscape) {
  fixtures::ScriptedUi ui;
  // Both forms are queued up front and used up in order, one for each InputWin2 call.
  ui.ExpectForm("TPubInputWin", {"ComboBox1=甲", "ComboBox2=乙", "BtnOk"});
  ui.ExpectForm("输入窗", {"ComboBox1=丙", "key:Esc"});
  TPubInputWin window;
  std::vector<std::string> first{"乙"};
  std::vector<std::string> second;
  std::string a = "1", b = "2";
  EXPECT_TRUE(window.InputWin2("名称", a, &first, "编号", b, &second));
  EXPECT_EQ(a, "甲");
  EXPECT_EQ(b, "乙");
  EXPECT_EQ(first, (std::vector<std::string>{"甲", "乙"}));
  EXPECT_EQ(second, std::vector<std::string>{"乙"});
  // The typed 丙 is dropped on Escape, so the variable keeps 甲 from the first call.
  EXPECT_FALSE(window.InputWin2("名称", a, &first, "编号", b, &second));
  EXPECT_EQ(a, "甲");
}

TEST(InputWinTest, PasswordPanelStartsEmptyAndMasksItsFields) {
  fixtures::ScriptedUi ui;
  ui.ExpectForm("TPubInputWin", {"MaskEdit1=用户", "MaskEdit2=pw", "BitBtn1"});
  TPubInputWin window;
  // Text left in the mask field from earlier use must not reach the next user of the panel.
  window.MaskEdit1.text = "left over";
  std::string user = "x", password = "y";
  EXPECT_TRUE(window.InputPass("用户", user, "密码", password));
  EXPECT_EQ(user, "用户");
  EXPECT_EQ(password, "pw");
  EXPECT_EQ(window.MaskEdit2.ViewText(), "**");
  EXPECT_FALSE(window.ComboBox1.Showing());
}

}  // namespace
