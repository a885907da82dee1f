// A's project GP in a program folder shared by one group (A and B; C in no group), while the others hold
// a folder of it or move it: every wait of A's command ends, and what it says after a move names where
// the project is and a way on that works. A's command is held at one of its durable steps
// (KDXML_CRASH_AFTER with KDXML_KILL_SIGNAL=STOP) while B moves GP; C's lock is taken by a shell of C's.
// The users are numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root and is
// skipped where it cannot.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "e2e/held_group_project.h"

namespace {

namespace fs = std::filesystem;

class GroupProjectInOthersHandsTest : public e2e::HeldGroupProjectTest {
 protected:
  static constexpr unsigned kUserC = 60003;  // in no group

  void SetUp() override {
    HeldGroupProjectTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    MakeOutOpenToAll();
  }

  fs::path MovedProject() const { return Root() / "用户文件" / "GP.x"; }

  // Runs A's `command` (arguments after --root) held at its `step`-th durable step, or at the hold point
  // `point` where one is given, while B runs `swap` on GP; what A's command said, its exit status in
  // `exit_status`.
  std::string HeldWhileBSwaps(const std::vector<std::string>& command, int step, const std::string& swap,
                              int& exit_status, const std::string& point = {}) {
    fixtures::KdxmlIo held = AsAIo();
    held.output = scratch_.path() / "held.txt";
    held.directory = scratch_.path();
    std::vector<std::string> arguments = command;
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    const int pid = point.empty() ? fixtures::StartKdxmlHeldAt(arguments, held, step)
                                  : fixtures::StartKdxmlHeldAt(arguments, held, point);
    EXPECT_GT(pid, 0) << fixtures::ReadFile(held.output);
    const pid_t b = StartShellAs(kUserB, kGroup, "umask 002; " + swap, {Project().string()});
    EXPECT_GT(b, 0);
    EXPECT_EQ(fixtures::WaitKdxml(b), 0);
    ::kill(pid, SIGCONT);
    exit_status = fixtures::WaitKdxml(pid, kSecondsAllowed);
    return fixtures::ReadFile(held.output);
  }
};

// C, in no group, locks a unit folder of GP (flock, as anyone who may open it can): A's export, which
// refreshes the units' 000.GC under their folders' locks, notes the wait, waits KDXML_LOCK_WAIT and is
// refused naming the lock's holder, instead of waiting for ever.
TEST_F(GroupProjectInOthersHandsTest, AUnitFolderLockedByAnotherUserEndsTheExportsWaitNamingIt) {
  const fs::path unit = UnitFoldersOf(Project()).back();
  const fs::path locked = scratch_.path() / "locked";
  ASSERT_EQ(::mkfifo(locked.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(locked.c_str(), 0666), 0);
  const pid_t c = StartShellAs(kUserC, std::nullopt,
                               "exec 9<\"$1\"; if flock -x 9; then echo locked > \"$2\"; exec tail -f /dev/null; fi; "
                               "echo failed > \"$2\"",
                               {unit.string(), locked.string()});
  ASSERT_GT(c, 0);
  {
    std::ifstream said(locked);
    std::string word;
    said >> word;
    ASSERT_EQ(word, "locked");
  }
  fixtures::KdxmlIo io = AsAIo();
  io.environment = {{"KDXML_LOCK_WAIT", "1"}};
  const int exit_status =
      OnRoot({"export", "GP", (Out() / "GP.gxtb").string(), "--kind", "control-price", "--continue", "--overwrite"}, io);
  ::kill(c, SIGKILL);
  ::waitpid(c, nullptr, 0);
  EXPECT_EQ(exit_status, 1) << output_;
  // The lock was taken by C's flock, which handed it to the shell that holds it.
  EXPECT_NE(output_.find("kdxml: " + unit.string() + " is in use by process "), std::string::npos) << output_;
  EXPECT_NE(output_.find("; waiting\n"), std::string::npos) << output_;
  EXPECT_NE(output_.find(unit.string() + " is in use by process "), output_.rfind(unit.string() + " is in use by process "))
      << output_;
  EXPECT_NE(output_.find("; try again once it has ended"), std::string::npos) << output_;
}

// B moves GP to GP.x during A's re-import (and puts a folder of B's at GP, or nothing): the note names
// GP.x, which holds the work and its mark, and the command it gives completes the import there.
TEST_F(GroupProjectInOthersHandsTest, AReimportMovedAwayNamesWhereItsWorkIsAndItsWayOnWorks) {
  const std::vector<std::string> reimport = {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"};
  const int steps = StepsOf(reimport, MovedProject());
  ASSERT_GT(steps, 0);
  for (const std::string swap : {"mv -T \"$1\" \"$1.x\"", "mv -T \"$1\" \"$1.x\" && mkdir \"$1\""}) {
    SCOPED_TRACE(swap);
    PutBackPristine(MovedProject());
    int exit_status = 0;
    const std::string said = HeldWhileBSwaps(reimport, (steps + 1) / 2, swap, exit_status);
    EXPECT_EQ(exit_status, 1) << said;
    const std::string again = "kdxml --root " + Root().string() + " import-headless " + File("c.gxtb") + " " +
                              MovedProject().string();
    EXPECT_NE(said.find("kdxml: the import did not end: " + MovedProject().string() +
                        " now holds the import as far as it got, in place of the project it replaced, is marked "
                        "unfinished and must be imported again: " + again + "\n"),
              std::string::npos)
        << said;
    ASSERT_TRUE(HalfBuiltProjectMessage(MovedProject().string()).has_value());
    // The way on, followed.
    EXPECT_EQ(OnRoot({"import-headless", File("c.gxtb"), MovedProject().string()}, AsAIo()), 0) << output_;
    EXPECT_FALSE(HalfBuiltProjectMessage(MovedProject().string()).has_value());
  }
}

// B moves GP away as A's pack begins to copy it: the refusal names what stands at GP now and where the
// project is, not the temporary folder its copy went into, and nothing is packed.
TEST_F(GroupProjectInOthersHandsTest, APackOfAProjectMovedAwayNamesWhatStandsAtItsName) {
  const fs::path archive = Out() / "GP.V17";
  const std::vector<std::string> pack = {"pack-project", "GP", archive.string()};
  const struct {
    std::string swap;
    std::string named;
  } cases[] = {
      {"mv -T \"$1\" \"$1.x\"", Project().string() + " was moved or removed while this command worked in it"},
      {"mv -T \"$1\" \"$1.x\" && mkdir \"$1\"", Project().string() + " is a folder of user " + std::to_string(kUserB)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.swap);
    PutBackPristine(MovedProject());
    int exit_status = 0;
    const std::string said = HeldWhileBSwaps(pack, 0, c.swap, exit_status, "pack-copy");
    EXPECT_EQ(exit_status, 1) << said;
    EXPECT_FALSE(fs::exists(archive)) << said;
    EXPECT_NE(said.find("kdxml: project GP was not packed: " + c.named), std::string::npos) << said;
    EXPECT_NE(said.find(" but in " + MovedProject().string()), std::string::npos) << said;
    EXPECT_EQ(said.find("temporary folder"), std::string::npos) << said;
  }
}

// B moves GP away and links GP to it: the link is B's, which A may remove from 用户文件 (A may write it),
// not a project of B's that only B may change; so during A's command and after it.
TEST_F(GroupProjectInOthersHandsTest, BsLinkAtAsProjectsNameIsToldAsBsLinkThatAMayRemove) {
  const std::vector<std::string> recalc = {"host-recalc", "GP"};
  const int steps = StepsOf(recalc, MovedProject());
  ASSERT_GT(steps, 0);
  PutBackPristine(MovedProject());
  const std::string link = Project().string() + " is a link of user " + std::to_string(kUserB) + " (to " +
                           MovedProject().string() + "): a link another user made is never followed";
  int exit_status = 0;
  const std::string said = HeldWhileBSwaps(recalc, 1, "mv -T \"$1\" \"$1.x\" && ln -s \"$1.x\" \"$1\"", exit_status);
  EXPECT_EQ(exit_status, 1) << said;
  EXPECT_NE(said.find(link + "; this user may remove it, as its folder allows"), std::string::npos) << said;
  EXPECT_EQ(said.find("it stands for"), std::string::npos) << said;
  EXPECT_EQ(OnRoot({"check", "GP"}, AsAIo()), 1) << output_;
  EXPECT_NE(output_.find(link + "; this user may remove it, as its folder allows"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("it stands for"), std::string::npos) << output_;
}

}  // namespace
