/*
 * Checks that ScopedWindow closes the progress or wait window it opened when its scope ends, by an
 * error as well as by a call to Close. The windows are the same globals that ShowProgress and
 * ShowWaitMessage use, so the tests look at PubProgress and PubMessage directly.
 */
#include "common/scoped_window.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "common/wait_message.h"
#include "common/progress_window.h"
#include "fixtures/scripted_ui.h"

namespace {

class ScopedWindowTest : public ::testing::Test {
 protected:
  fixtures::ScriptedUi ui_;
};

// A window of either kind is closed when its scope ends by an error.
TEST_F(ScopedWindowTest, ClosesWhenTheScopeEndsByAnError) {
  // Both windows are open when the error is thrown; unwinding closes the wait message first, then
  // the progress window.
  EXPECT_THROW(
      {
        const ScopedWindow progress = ScopedWindow::Progress("导入", 3);
        const ScopedWindow wait = ScopedWindow::Wait("正在转换,请稍候...");
        ASSERT_NE(PubProgress, nullptr);
        ASSERT_NE(PubMessage, nullptr);
        EXPECT_FALSE(PubProgress->BitBtn1.visible);
        throw std::runtime_error("section failed");
      },
      std::runtime_error);
  EXPECT_EQ(PubProgress, nullptr);
  EXPECT_EQ(PubMessage, nullptr);
}

TEST_F(ScopedWindowTest, ProgressStepsTheBarAndReportsACancel) {
  ScopedWindow progress = ScopedWindow::Progress("导出", 5, true);
  EXPECT_TRUE(PubProgress->BitBtn1.visible);
  // Steps count from 1, so the third step puts the bar at 2.
  EXPECT_TRUE(progress.Step(3, "第三段"));
  EXPECT_EQ(PubProgress->ProgressBar1.position, 2);
  EXPECT_EQ(PubProgress->LabelText.caption, "第三段");
  // Sets the cancel mark directly instead of queueing a click.
  PubProgress->Cancelled = 1;
  EXPECT_FALSE(progress.Step(4));
  progress.Close();
  EXPECT_EQ(PubProgress, nullptr);
  EXPECT_FALSE(progress.Step(5));
  // A second close (here the destructor's) leaves a later window alone.
  ShowProgress("别的", "", 0, 1, 0, kProgressOpen);
  progress.Close();
  EXPECT_NE(PubProgress, nullptr);
  // This window belongs to no ScopedWindow and the fixture has no TearDown, so it is closed by
  // hand.
  ShowProgress("", "", 0, 0, 0, kProgressClose);
}

}  // namespace
