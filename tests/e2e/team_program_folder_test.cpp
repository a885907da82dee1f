// What a team meets on one program folder, and what each command does with it. The program folder
// belongs to its administrator C (no root), who keeps a project of the team elsewhere through C's link in
// 用户文件: every member's command follows that link. B's FIFO or file at a journal of A's project is
// named, with who may remove it, before any change, and leaves no mark. A unit folder emptied behind the
// recalculation's back is named as that unit's; an upgraded single unit project is told as what it is,
// and no command sends the user to one that then fails. The users are numeric ids that need no entry in
// /etc/passwd (setpriv); the tests that need them run as root and are skipped where they cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserA = 60001, kUserB = 60002, kAdministratorC = 60003, kGroup = 60010;
// Far more than any of these commands takes: one that runs longer waits for something that never comes.
constexpr unsigned kSecondsAllowed = 60;

class TeamProgramFolderTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeOutOpenToAll();
  }

  // `kdxml --root H COMMAND...` as `user`, in the group under umask 002, bounded.
  int As(unsigned user, const std::vector<std::string>& command) {
    fixtures::KdxmlIo io;
    io.seconds_allowed = kSecondsAllowed;
    return AsGroupMember(user, kGroup, command, io);
  }

  // A folder of `user`'s in the group, 2775, at `folder`.
  static void GroupFolderOf(unsigned user, const fs::path& folder) {
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), user, kGroup), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 02775), 0);
  }

  fs::path Projects() const { return Root() / "用户文件"; }
};

// C, the program folder's owner, keeps the team's project CP on another disk through C's link in 用户文件.
TEST_F(TeamProgramFolderTest, TheProgramFolderOwnersLinkIsFollowedByEveryMember) {
  ASSERT_EQ(::chown(Root().c_str(), kAdministratorC, kGroup), 0);
  const fs::path disk = scratch_.path() / "disk";
  GroupFolderOf(kAdministratorC, disk);
  ASSERT_EQ(As(kAdministratorC, {"import-headless", File("c.gxtb"), (disk / "CP").string()}), 0) << output_;
  fs::create_symlink(disk / "CP", Projects() / "CP");
  ASSERT_EQ(::lchown((Projects() / "CP").c_str(), kAdministratorC, kGroup), 0);

  const std::vector<std::vector<std::string>> commands = {
      {"host-recalc", "CP"},
      {"project-summary", "CP"},
      {"check", "CP"},
      {"export", "CP", (Out() / "cp.gxtb").string(), "--kind", "control-price", "--continue"},
      {"pack-project", "CP", (Out() / "cp.V17").string()},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    EXPECT_EQ(As(kUserA, command), 0) << output_;
    EXPECT_EQ(output_.find("never followed"), std::string::npos) << output_;
  }
  EXPECT_TRUE(fs::exists(Out() / "cp.gxtb"));
  EXPECT_TRUE(fs::exists(Out() / "cp.V17"));
}

// The link is followed, but leads into A's home, which B may not enter: the folder is named, never a
// library's own text.
TEST_F(TeamProgramFolderTest, AProjectBehindAFolderThisUserMayNotEnterIsNamedWithIt) {
  ASSERT_EQ(::chown(Root().c_str(), kAdministratorC, kGroup), 0);
  const fs::path home = scratch_.path() / "home-a";
  fs::create_directories(home / "LA");
  ASSERT_EQ(std::system(("chown -R " + std::to_string(kUserA) + " '" + home.string() + "'").c_str()), 0);
  fs::permissions(home, static_cast<fs::perms>(0700));
  fs::create_symlink(home / "LA", Projects() / "LA");
  ASSERT_EQ(::lchown((Projects() / "LA").c_str(), kAdministratorC, kGroup), 0);

  EXPECT_EQ(As(kUserB, {"check", "LA"}), 1) << output_;
  EXPECT_NE(output_.find("kdxml: project LA cannot be opened: " + (Projects() / "LA").string() +
                         " is a link of user " + std::to_string(kAdministratorC) + " (to " +
                         (home / "LA").string() + "), and this user may not enter " + home.string() +
                         " (owner " + std::to_string(kUserA) + ")"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("its owner or the administrator may give this user access"), std::string::npos)
      << output_;
  EXPECT_EQ(output_.find("filesystem error"), std::string::npos) << output_;
}

// B puts a FIFO, or a file of B's own group, at a journal of A's project: A's host-recalc and check name
// it, why it is not used and who may remove it, before anything is read or changed.
TEST_F(TeamProgramFolderTest, AJournalOfAnotherUsersIsNamedBeforeAnyChange) {
  const fs::path project = Projects() / "GP";
  ASSERT_EQ(As(kUserA, {"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  ASSERT_EQ(As(kUserA, {"host-recalc", "GP"}), 0) << output_;
  const std::string b = std::to_string(kUserB);
  struct Plant {
    const char* name;
    std::function<void(const fs::path&)> put;
    std::string why;
  };
  const Plant plants[] = {
      {"a FIFO of B's", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0666), 0); },
       "it is no file (a FIFO of user " + b + ")"},
      {"a file of B's", [](const fs::path& at) { fixtures::WriteFile(at, std::string(4096, 'x')); },
       "it is another user's (owner " + b + "), who may not write the database"},
  };
  for (const fs::path& journal : {project / "52" / "工程库.DB-journal", project / "汇总库.DB-journal"}) {
    for (const Plant& plant : plants) {
      for (const char* command : {"host-recalc", "check"}) {
        SCOPED_TRACE(journal.string() + ", " + plant.name + ": " + command);
        plant.put(journal);
        ASSERT_EQ(::lchown(journal.c_str(), kUserB, kUserB), 0);
        const auto before = e2e::Snapshot(project);

        EXPECT_EQ(As(kUserA, {command, "GP"}), 1) << output_;
        EXPECT_NE(output_.find("the journal " + journal.string() + " is not used: " + plant.why +
                               "; this user may remove it"),
                  std::string::npos)
            << output_;
        EXPECT_EQ(output_.find("数据库为只读"), std::string::npos) << output_;
        EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(project)), std::vector<std::string>{}) << output_;
        fs::remove(journal);
      }
    }
  }
  // The way on: once it is removed, the project is read and recalculated as before.
  EXPECT_EQ(As(kUserA, {"host-recalc", "GP"}), 0) << output_;
  EXPECT_EQ(As(kUserA, {"check", "GP"}), 0) << output_;
}

// The commands of one user on a program folder of that user's.
class OneUsersProjectTest : public e2e::ProgramFolderUsersTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }
};

// B moved A's unit folder 51 aside and left an empty folder: the recalculation names unit 51 and its
// missing database, never unit 52, and changes nothing; with the unit's files back it runs.
TEST_F(OneUsersProjectTest, AnEmptiedUnitFolderIsNamedAsThatUnits) {
  const fs::path project = Projects() / "P";
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), project.string()}), 0) << output_;
  ASSERT_EQ(OnRoot({"host-recalc", "P"}), 0) << output_;
  const fs::path aside = scratch_.path() / "51.aside";
  fs::rename(project / "51", aside);
  fs::create_directory(project / "51");
  const auto before = e2e::Snapshot(project);

  EXPECT_EQ(OnRoot({"host-recalc", "P"}), 1) << output_;
  EXPECT_NE(output_.find("单位工程 51 (1#教学楼建筑工程) has no work database " +
                         (project / "51" / "工程库.DB").string() +
                         ": its folder was emptied or moved away; put the unit's files back"),
            std::string::npos)
      << output_;
  EXPECT_EQ(output_.find("/52"), std::string::npos) << output_;
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(project)), std::vector<std::string>{}) << output_;

  fs::remove(project / "51");
  fs::rename(aside, project / "51");
  EXPECT_EQ(OnRoot({"host-recalc", "P"}), 0) << output_;
}

// An old single unit project, upgraded: every command that reads a project's units says what it is and
// which commands serve it, and those commands run; none of them sends the user to host-recalc.
TEST_F(OneUsersProjectTest, AnUpgradedSingleUnitProjectIsToldAsWhatItIs) {
  ASSERT_EQ(Run({"make-project", (Projects() / "SU").string(), "--single-unit", "--version", "V16"}), 0)
      << output_;
  ASSERT_EQ(OnRoot({"convert", "upgrade", "SU"}), 0) << output_;
  const auto before = e2e::Snapshot(Projects() / "SU");
  const std::vector<std::vector<std::string>> commands = {
      {"host-recalc", "SU"},
      {"check", "SU"},
      {"export", "SU", File("su.gxtb"), "--kind", "control-price", "--continue"},
      {"indicators", "SU"},
      {"pack-project", "SU", File("su.V17")},
      {"project-summary", "SU"},
      {"export-unit", "SU", "SU"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    EXPECT_EQ(OnRoot(command), 1) << output_;
    EXPECT_NE(output_.find("kdxml: project SU is a single unit project (定额规则 建筑2013 in its 000.GC"),
              std::string::npos)
        << output_;
    EXPECT_NE(output_.find("`kdxml --root " + Root().string() + " convert upgrade SU`"), std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("host-recalc SU"), std::string::npos) << output_;
    EXPECT_EQ(e2e::ChangedEntries(before, e2e::Snapshot(Projects() / "SU")), std::vector<std::string>{})
        << output_;
  }
  EXPECT_FALSE(fs::exists(File("su.V17")));
  // What the message offers runs.
  EXPECT_EQ(OnRoot({"convert", "list"}), 0) << output_;
  EXPECT_EQ(OnRoot({"project-archive", "SU"}), 0) << output_;
  EXPECT_EQ(OnRoot({"convert", "upgrade", "SU"}), 0) << output_;
}

}  // namespace
