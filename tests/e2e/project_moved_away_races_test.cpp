// A's project folder GP in a program folder shared by one group (2775, umask 002) renamed away by B, and a
// folder of B's put at its name, while a command of A's that writes the project is held at one of its
// durable steps (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP). The command's work went into the folder it
// held, which is no longer GP: it ends (never retrying without end), reports no success, and names what
// now stands at GP, its kind and its owner. The users are numeric ids that need no entry in /etc/passwd
// (setpriv); the test runs as root and is skipped where it cannot.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/held_group_project.h"

namespace {

namespace fs = std::filesystem;

class ProjectMovedAwayRacesTest : public e2e::HeldGroupProjectTest {
 protected:
  void SetUp() override {
    HeldGroupProjectTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MakeOutOpenToAll();
  }

  fs::path MovedProject() const { return Root() / "用户文件" / "GP.x"; }
};

TEST_F(ProjectMovedAwayRacesTest, AWriterWhoseProjectIsMovedAwayEndsNamingWhatNowStandsAtItsName) {
  struct Case {
    const char* what;
    std::vector<std::string> command;
  };
  const std::string out = (Out() / "GP.gxtb").string();
  const Case cases[] = {
      {"export", {"export", "GP", out, "--kind", "control-price", "--continue", "--overwrite"}},
      {"re-import", {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"}},
      {"host-recalc", {"host-recalc", "GP"}},
      {"project-archive --set", {"project-archive", "GP", "--set", "项目经理=Z"}},
  };
  // B moves the project aside and makes a folder of B's own at its name.
  const std::string swap = "mv -T \"$1\" \"$1.x\" && mkdir \"$1\"";
  const std::string named = Project().string() + " is a folder of user " + std::to_string(kUserB);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int steps = StepsOf(c.command, MovedProject());
    ASSERT_GT(steps, 0);
    // The first step, and one in the middle where there are more.
    std::vector<int> held_at = {1, (steps + 1) / 2};
    held_at.erase(std::unique(held_at.begin(), held_at.end()), held_at.end());
    for (const int step : held_at) {
      SCOPED_TRACE("held at step " + std::to_string(step) + " of " + std::to_string(steps));
      PutBackPristine(MovedProject());
      fixtures::KdxmlIo held = AsAIo();
      held.output = scratch_.path() / "held.txt";
      held.directory = scratch_.path();
      std::vector<std::string> command = c.command;
      command.insert(command.begin(), {"--root", Root().string()});
      const int pid = fixtures::StartKdxmlHeldAt(command, held, step);
      ASSERT_GT(pid, 0) << fixtures::ReadFile(held.output);
      const pid_t b = StartShellAs(kUserB, kGroup, "umask 002; " + swap, {Project().string()});
      ASSERT_GT(b, 0);
      EXPECT_EQ(fixtures::WaitKdxml(b), 0);
      ::kill(pid, SIGCONT);
      const int exit_status = fixtures::WaitKdxml(pid, kSecondsAllowed);
      const std::string said = fixtures::ReadFile(held.output);
      EXPECT_EQ(exit_status, 1) << said;
      EXPECT_NE(said.find(named), std::string::npos) << said;
      // No private folder of the command's is left in the folder its work went into.
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(MovedProject()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kdxml-")) << entry.path() << "\n" << said;
    }
  }
}

}  // namespace
