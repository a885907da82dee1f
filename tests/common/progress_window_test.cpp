/*
 * Checks the progress window and the wait message, which live in the globals PubProgress and
 * PubMessage and are driven by mode values passed to one function each. Opening makes the window
 * or reuses the one that is there, steps update it and report whether to go on, and closing sets
 * the global back to null. Because the globals outlive a test, each test has to end with its
 * window closed.
 */
#include "common/progress_window.h"

#include <gtest/gtest.h>

#include "common/wait_message.h"
#include "fixtures/scripted_ui.h"

namespace {

class ProgressTest : public ::testing::Test {
 protected:
  // Runs before ui_ is destroyed, so the window is closed while the scripted user interface still
  // exists. Closing with no window open does no harm.
  void TearDown() override { ShowProgress("", "", 0, 0, 0, kProgressClose); }
  fixtures::ScriptedUi ui_;
};

TEST_F(ProgressTest, RangeIsZeroWhenMaxIsNotAboveMin) {
  struct Case {
    int min, max, range;
  };
  // The bar always starts at 0 and its maximum is the width of the range: 5 to 12 gives 7. An
  // empty or reversed range gives 0, not a negative maximum.
  for (const Case& c : {Case{0, 10, 10}, Case{5, 12, 7}, Case{5, 5, 0}, Case{9, 3, 0}}) {
    ShowProgress("导入", "", c.min, c.max, 0, kProgressOpen);
    EXPECT_EQ(PubProgress->ProgressBar1.max, c.range) << c.min << ".." << c.max;
    EXPECT_EQ(PubProgress->ProgressBar1.min, 0);
  }
}

TEST_F(ProgressTest, StepSetsTextAndBarButPositionZeroKeepsTheBar) {
  ASSERT_TRUE(ShowProgress("导入", "", 10, 20, 0, kProgressOpen));
  EXPECT_FALSE(PubProgress->BitBtn1.visible);
  // The bar position is counted from the minimum: 15 in a range from 10 gives 5.
  EXPECT_TRUE(ShowProgress("", "第一步", 10, 20, 15, kProgressStep));
  EXPECT_EQ(PubProgress->ProgressBar1.position, 5);
  // Position 0 changes the text alone; it is not taken as 0 - 10.
  EXPECT_TRUE(ShowProgress("", "第二步", 10, 20, 0, kProgressStep));
  EXPECT_EQ(PubProgress->LabelText.caption, "第二步");
  EXPECT_EQ(PubProgress->ProgressBar1.position, 5);
}

TEST_F(ProgressTest, ExistsAndCloseReportTheWindow) {
  // Relies on the tests before having closed their window.
  EXPECT_FALSE(ShowProgress("", "", 0, 0, 0, kProgressExists));
  EXPECT_FALSE(ShowProgress("", "x", 0, 0, 1, kProgressStep));
  ShowProgress("导入", "", 0, 10, 0, kProgressOpen);
  EXPECT_TRUE(ShowProgress("", "", 0, 0, 0, kProgressExists));
  EXPECT_TRUE(ShowProgress("", "", 0, 0, 0, kProgressClose));
  EXPECT_FALSE(ShowProgress("", "", 0, 0, 0, kProgressClose));
  EXPECT_EQ(PubProgress, nullptr);
}

TEST_F(ProgressTest, CancelOrCloseMakesEveryLaterStepFalse) {
  for (const char* event : {"BitBtn1", "@close"}) {
    ShowProgress("组价", "", 0, 10, 0, kProgressOpenCancellable);
    EXPECT_TRUE(PubProgress->BitBtn1.visible) << event;
    EXPECT_TRUE(ShowProgress("", "1", 0, 10, 1, kProgressStep)) << event;
    // The click is only queued here; the next step takes it in, and that same step already returns
    // false.
    ui_.QueueClick("TPubProgress", event);
    EXPECT_FALSE(ShowProgress("", "2", 0, 10, 2, kProgressStep)) << event;
    EXPECT_FALSE(ShowProgress("", "3", 0, 10, 3, kProgressStep)) << event;
    // The cancelled steps did not write their texts, so the last accepted one still shows.
    EXPECT_EQ(PubProgress->LabelText.caption, "1") << event;
    // The second event needs a new window, as the cancel would otherwise carry over.
    ShowProgress("", "", 0, 0, 0, kProgressClose);
  }
}

TEST_F(ProgressTest, ReopeningReusesTheWindowWithTheNewCaptionAndRange) {
  ShowProgress("一", "", 0, 10, 0, kProgressOpen);
  TPubProgress* first = PubProgress.get();
  ShowProgress("二", "", 0, 30, 0, kProgressOpen);
  EXPECT_EQ(PubProgress.get(), first);
  EXPECT_EQ(PubProgress->caption, "二");
  EXPECT_EQ(PubProgress->ProgressBar1.max, 30);
  EXPECT_EQ(ui_.statuses(), (std::vector<std::string>{"一", "二"}));
}

TEST(WaitMessageTest, ShowsReplacesAndCloses) {
  fixtures::ScriptedUi ui;
  ShowWaitMessage("正在转换,请稍候...", kWaitShow);
  ASSERT_NE(PubMessage, nullptr);
  EXPECT_EQ(PubMessage->Panel1.caption, "正在转换,请稍候...");
  EXPECT_GT(PubMessage->width, 50);
  ShowWaitMessage("第二", kWaitShow);
  EXPECT_EQ(PubMessage->Panel1.caption, "第二");
  // A mode that is neither show nor close leaves the window open and records no further status.
  ShowWaitMessage("", 2);
  EXPECT_NE(PubMessage, nullptr);
  ShowWaitMessage("", kWaitClose);
  EXPECT_EQ(PubMessage, nullptr);
  ShowWaitMessage("", kWaitClose);
  EXPECT_EQ(ui.statuses(), (std::vector<std::string>{"正在转换,请稍候...", "第二"}));
}

}  // namespace
