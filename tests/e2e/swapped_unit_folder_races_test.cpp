// A unit folder of A's group project swapped for a folder of B's while A's re-import is held at one of
// its durable steps (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP): whatever step the re-import then
// fails at, its failure names B's folder, its kind and its owner, never only a disk or a database that
// failed. The users are numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root
// and is skipped where it cannot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/held_group_project.h"
#include "fixtures/host_installation.h"

namespace {

namespace fs = std::filesystem;

class SwappedUnitFolderRacesTest : public e2e::HeldGroupProjectTest {
 protected:
  std::vector<std::string> ReimportCommand() const {
    return {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"};
  }
  std::vector<std::string> Reimport() const {
    std::vector<std::string> command = ReimportCommand();
    command.insert(command.begin(), {"--root", Root().string()});
    return command;
  }
};

TEST_F(SwappedUnitFolderRacesTest, AFailureAfterAUnitFolderIsSwappedNamesTheFolderAndItsOwner) {
  const int steps = StepsOf(ReimportCommand());
  ASSERT_GT(steps, 4);
  // The steps are alike in kind: the first three, a few spread over the middle and the last two are held.
  const std::vector<int> held_at = fixtures::SpreadSteps(steps, std::max(4, steps / 4));

  const fs::path unit = UnitFoldersOf(Project()).front();
  // B moves the unit folder aside and makes one of B's own at its name, holding an empty database any
  // user may write.
  const std::string swap = "mv -T \"$1\" \"$1.moved\" && mkdir \"$1\" && : > \"$1/工程库.DB\" && chmod 666 \"$1/工程库.DB\"";
  const std::string named = unit.string() + " is a folder of user " + std::to_string(kUserB);
  int failures = 0;
  for (const int step : held_at) {
    SCOPED_TRACE("held at step " + std::to_string(step) + " of " + std::to_string(steps));
    PutBackPristine();
    fixtures::KdxmlIo held = AsAIo();
    held.output = scratch_.path() / "held.txt";
    held.directory = scratch_.path();
    const int pid = fixtures::StartKdxmlHeldAt(Reimport(), held, step);
    ASSERT_GT(pid, 0) << fixtures::ReadFile(held.output);
    const pid_t b = StartShellAs(kUserB, kGroup, "umask 002; " + swap, {unit.string()});
    ASSERT_GT(b, 0);
    EXPECT_EQ(fixtures::WaitKdxml(b), 0);
    ::kill(pid, SIGCONT);
    const int exit_status = fixtures::WaitKdxml(pid);
    const std::string said = fixtures::ReadFile(held.output);
    EXPECT_TRUE(exit_status == 0 || exit_status == 1) << exit_status << "\n" << said;
    if (exit_status == 1) {
      ++failures;
      EXPECT_NE(said.find(named), std::string::npos) << said;
    }
  }
  // The swap is met at least where the unit's databases are made and written after it.
  EXPECT_GT(failures, 0);
}

}  // namespace
