// The conversion's commands hold the project they judged, as every other writer does. A's private old
// project OLDP in the group's projects folder is renamed away by B, and a project of B's (every mode open
// to all) put at its name, while A's `convert upgrade OLDP`, `convert import OLDP.V17 --overwrite` or
// `make-project OLDP --overwrite` is held just after it first opened the project or at one of its durable steps: the command puts nothing in
// place, reports no success, and names what stands at OLDP and where A's project is now; B's folder stays
// B's as it was, and A's project stays as it was. And a project another member's command holds is told as
// in use by that command, never as its leftovers: B's upgrade of A's project while A's host-recalc of it is
// held is refused naming the recalculation, and `--all` passes the project over with that reason and
// upgrades the others. The users are numeric ids that need no entry in /etc/passwd (setpriv); the tests run
// as root and are skipped where they cannot.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/held_group_project.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

const std::vector<std::string> kTo16 = {"--host-version", "16", "--rule", "国标"};

std::vector<std::string> Joined(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

class ConversionHoldsProjectTest : public e2e::HeldGroupProjectTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }
  fs::path Old() const { return Projects() / "OLDP"; }
  fs::path MovedOld() const { return Projects() / "OLDP.x"; }
  fs::path OfB() const { return Projects() / "BSRC"; }

  // A's old project OLDP, private to A, and B's project BSRC, open to all, each kept as a pristine copy;
  // with the archive OLDP.V17 of A's beside the program folder where the archiver is there.
  void MakeProjects() {
    MakeOutOpenToAll();
    fixtures::KdxmlIo b = AsAIo();
    b.user = kUserB;
    ASSERT_EQ(OnRoot({"make-project", Old().string(), "--version", "V2010", "--units", "2", "--items", "3"}, AsAIo()), 0)
        << output_;
    ASSERT_EQ(std::system(("chmod -R go-rwx '" + Old().string() + "'").c_str()), 0);
    ASSERT_EQ(OnRoot({"make-project", OfB().string(), "--version", "V2010", "--units", "1", "--items", "3"}, b), 0)
        << output_;
    ASSERT_EQ(std::system(("chmod -R 777 '" + OfB().string() + "'").c_str()), 0);
    if (platform::FindProgram("7z"))
      ASSERT_EQ(OnRoot({"make-project", (Out() / "OLDP.V17").string(), "--version", "V17", "--units", "1", "--items",
                        "3"},
                       AsAIo()),
                0)
          << output_;
    ASSERT_EQ(CopyKeepingOwners(Old(), scratch_.path() / "OLDP.pristine"), 0);
    ASSERT_EQ(CopyKeepingOwners(OfB(), scratch_.path() / "BSRC.pristine"), 0);
  }

  void PutBackProjects() {
    for (const fs::path& entry : {Old(), MovedOld(), OfB()}) fs::remove_all(entry);
    ASSERT_EQ(CopyKeepingOwners(scratch_.path() / "OLDP.pristine", Old()), 0);
    ASSERT_EQ(CopyKeepingOwners(scratch_.path() / "BSRC.pristine", OfB()), 0);
  }

  // The durable steps of A's `command` (arguments after --root) on the pristine projects.
  int StepsOfA(const std::vector<std::string>& command) {
    PutBackProjects();
    const fs::path count_file = Out() / "steps.txt";
    fs::remove(count_file);
    fixtures::KdxmlIo counting = AsAIo();
    counting.environment = {{"KDXML_CRASH_COUNT_FILE", count_file.string()}};
    EXPECT_EQ(OnRoot(command, counting), 0) << output_;
    return std::atoi(fixtures::ReadFile(count_file).c_str());
  }

  static unsigned OwnerOf(const fs::path& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0 ? status.st_uid : ~0u;
  }
};

TEST_F(ConversionHoldsProjectTest, AProjectMovedAwayUnderTheConversionIsKeptAndNothingOfTheOtherUsersTakesItsPlace) {
  const bool archiver = platform::FindProgram("7z").has_value();
  MakeProjects();
  if (HasFatalFailure()) return;
  struct Case {
    const char* what;
    std::vector<std::string> command;
    const char* success;  // what the command says when it did its work
    // Where it is held besides its durable steps: once it has judged the project, once it holds it.
    std::vector<std::string> points;
  };
  std::vector<Case> cases = {{"upgrade",
                              Joined({"convert", "upgrade", "OLDP"}, kTo16),
                              "upgraded 1 project",
                              {"conversion-rows-judged", "conversion-project-held"}}};
  cases.push_back({"make-project --overwrite",
                   {"make-project", Old().string(), "--version", "V2010", "--units", "1", "--overwrite"},
                   "project written to",
                   {"conversion-project-held"}});
  if (archiver)
    cases.push_back({"import --overwrite",
                     Joined({"convert", "import", (Out() / "OLDP.V17").string(), "--overwrite"}, kTo16),
                     "project imported into",
                     {"conversion-project-held"}});
  // B moves A's project aside and puts a project of B's own at its name.
  const std::string swap = "mv -T \"$1\" \"$1.x\" && mv -T \"$2\" \"$1\"";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int steps = StepsOfA(c.command);
    ASSERT_GT(steps, 0) << output_;
    // Held at its first durable step, at one in the middle, and at its points.
    std::vector<std::string> held_at_each = {"1", std::to_string((steps + 1) / 2)};
    held_at_each.insert(held_at_each.end(), c.points.begin(), c.points.end());
    for (const std::string& held_at : held_at_each) {
      SCOPED_TRACE("held at " + held_at + " (" + std::to_string(steps) + " steps)");
      PutBackProjects();
      const auto a_before = e2e::Snapshot(Old()), b_before = e2e::Snapshot(OfB());
      fixtures::KdxmlIo held = AsAIo();
      held.output = scratch_.path() / "held.txt";
      held.directory = scratch_.path();
      const std::vector<std::string> command = Joined({"--root", Root().string()}, c.command);
      const int pid = std::isdigit(static_cast<unsigned char>(held_at[0]))
                          ? fixtures::StartKdxmlHeldAt(command, held, std::atoi(held_at.c_str()))
                          : fixtures::StartKdxmlHeldAt(command, held, held_at);
      EXPECT_GT(pid, 0) << fixtures::ReadFile(held.output);
      if (pid <= 0) continue;
      const pid_t b = StartShellAs(kUserB, kGroup, "umask 002; " + swap, {Old().string(), OfB().string()});
      ASSERT_GT(b, 0);
      EXPECT_EQ(fixtures::WaitKdxml(b), 0);
      ::kill(pid, SIGCONT);
      EXPECT_EQ(fixtures::WaitKdxml(pid, kSecondsAllowed), 1) << fixtures::ReadFile(held.output);
      const std::string said = fixtures::ReadFile(held.output);
      EXPECT_EQ(said.find(c.success), std::string::npos) << said;
      // What stands at the name, and where A's project is.
      EXPECT_NE(said.find(Old().string() + " is a folder of user " + std::to_string(kUserB)), std::string::npos) << said;
      EXPECT_NE(said.find("the project it judged is now " + MovedOld().string()), std::string::npos) << said;
      // B's folder is B's as it was; A's project is A's as it was.
      EXPECT_EQ(OwnerOf(Old()), kUserB);
      EXPECT_EQ(e2e::Snapshot(Old()), b_before);
      EXPECT_EQ(OwnerOf(MovedOld()), kUserA);
      EXPECT_EQ(e2e::Snapshot(MovedOld()), a_before);
      for (const fs::directory_entry& entry : fs::directory_iterator(Projects()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".kdxml-")) << entry.path();
    }
  }
}

// A's host-recalc of GP held mid-way, its private folders in the project: B's upgrade of GP finds it in
// use by that command; `--all` passes GP over naming it and upgrades A's other old project, which B may.
TEST_F(ConversionHoldsProjectTest, AProjectAnotherMembersCommandHoldsIsInUseAndAllGoesOnPastIt) {
  ASSERT_EQ(OnRoot({"make-project", (Projects() / "OLD2").string(), "--version", "V2010", "--units", "1", "--items",
                    "3"},
                   AsAIo()),
            0)
      << output_;
  ASSERT_EQ(std::system(("chmod -R g+w '" + (Projects() / "OLD2").string() + "'").c_str()), 0);
  const std::vector<std::string> recalc = {"host-recalc", "GP"};
  const int steps = StepsOf(recalc);
  ASSERT_GT(steps, 1);
  fixtures::KdxmlIo held = AsAIo();
  held.output = scratch_.path() / "recalc.txt";
  held.directory = scratch_.path();
  const int pid = fixtures::StartKdxmlHeldAt(Joined({"--root", Root().string()}, recalc), held, (steps + 1) / 2);
  ASSERT_GT(pid, 0) << fixtures::ReadFile(held.output);
  bool recalculating = false;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(Project()))
    recalculating = recalculating || entry.path().filename().string().starts_with(".kdxml-recalc");
  EXPECT_TRUE(recalculating) << "no private folder of the recalculation in GP at step " << (steps + 1) / 2;

  fixtures::KdxmlIo b;
  b.environment = {{"KDXML_LOCK_WAIT", "0.2"}};
  const std::string in_use = Project().string() + " is in use by process " + std::to_string(pid) + " (";
  EXPECT_EQ(AsGroupMember(kUserB, kGroup, Joined({"convert", "upgrade", "GP"}, kTo16), b), 1) << output_;
  EXPECT_NE(output_.find(in_use), std::string::npos) << output_;
  EXPECT_EQ(output_.find("left when it was stopped"), std::string::npos) << output_;

  EXPECT_EQ(AsGroupMember(kUserB, kGroup, Joined({"convert", "upgrade", "--all"}, kTo16), b), 1) << output_;
  EXPECT_NE(output_.find("GP (in use by process " + std::to_string(pid) + " ("), std::string::npos) << output_;
  EXPECT_EQ(output_.find("left when it was stopped"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("not reached"), std::string::npos) << output_;
  EXPECT_NE(output_.find("upgraded 1 project in " + Projects().string() + ": OLD2"), std::string::npos) << output_;

  ::kill(pid, SIGCONT);
  EXPECT_EQ(fixtures::WaitKdxml(pid, kSecondsAllowed), 0) << fixtures::ReadFile(held.output);
}

// A recalculation's private folder of A's in A's project that B may not remove is the work of a
// recalculation at work while the process its name gives started before the folder last changed; one of
// that id started since is another process, and the folder a stopped recalculation's leftover.
TEST_F(ConversionHoldsProjectTest, ARecalculationsFolderIsToldAsLeftOnlyWhenItsProcessIsGone) {
  const fs::path folder = Project() / "51";
  ASSERT_TRUE(fs::is_directory(folder));
  struct Case {
    const char* what;
    bool started_since;
    const char* said;
  };
  const Case cases[] = {{"its process runs", false, "that runs now, process "},
                        {"a process of its id started since", true, "left when it was stopped"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PutBackPristine();
    // A process of this test's own, started before the folder was made or after it last changed.
    pid_t process = ::getpid();
    const fs::path scratch = folder / ".kdxml-recalc0-Tstxyz";
    fs::create_directory(scratch);
    if (c.started_since) {
      ASSERT_EQ(std::system(("touch -d '1 hour ago' '" + scratch.string() + "'").c_str()), 0);
      process = StartShellAs(0, std::nullopt, "exec sleep 600", {});
      ASSERT_GT(process, 0);
    }
    const fs::path named = folder / (".kdxml-recalc" + std::to_string(process) + "-Tstxyz");
    fs::rename(scratch, named);
    ASSERT_EQ(::chown(named.c_str(), kUserA, kGroup), 0);
    fs::permissions(named, static_cast<fs::perms>(0700));
    fixtures::KdxmlIo b;
    b.environment = {{"KDXML_LOCK_WAIT", "0"}};
    EXPECT_EQ(AsGroupMember(kUserB, kGroup, Joined({"convert", "upgrade", "GP"}, kTo16), b), 1) << output_;
    EXPECT_NE(output_.find(named.string() + " (owner " + std::to_string(kUserA) + "): "), std::string::npos)
        << output_;
    EXPECT_NE(output_.find(c.said), std::string::npos) << output_;
    if (c.started_since) {
      ::kill(process, SIGKILL);
      fixtures::WaitKdxml(process);
    }
  }
}

}  // namespace
