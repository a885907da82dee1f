// The folders a command makes for its result (a new project's folder, an output's folder) are made on a
// way the user may trust. Two users of a program folder shared by one group (2775, umask 002): B puts a
// link to A's home (700) in a folder open to every user; each of A's commands that would make its
// project or output on a path through that link is refused before its first change, naming the link,
// and nothing is made where the link leads. A missing output folder is made by the export as by
// pack-project, and taken back when the command fails. The users are numeric ids that need no entry in
// /etc/passwd (setpriv); the tests that need them run as root and are skipped where they cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;

class NewPathsTest : public e2e::ProgramFolderUsersTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }

  // A's project GP, imported and recalculated as A.
  void MakeProjectOfA() {
    ASSERT_EQ(AsA({"import-headless", File("c.gxtb"), (Projects() / "GP").string()}), 0) << output_;
    ASSERT_EQ(AsA({"host-recalc", "GP"}), 0) << output_;
  }

  int AsA(const std::vector<std::string>& command) { return AsGroupMember(kUserA, kGroup, command); }
};

TEST_F(NewPathsTest, NothingIsMadeThroughAnotherUsersLinkOnTheWay) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolderWithGroup(kGroup);
  MakeProjectOfA();
  MakeOutOpenToAll();
  fs::create_directory(Home());
  ASSERT_EQ(::chown(Home().c_str(), kUserA, kUserA), 0);
  fs::permissions(Home(), static_cast<fs::perms>(0700));
  // B's link in the folder open to all, to A's home.
  const fs::path link = Out() / "BX";
  fs::create_symlink(Home(), link);
  ASSERT_EQ(::lchown(link.c_str(), kUserB, kGroup), 0);
  ASSERT_EQ(Run({"make-project", File("R.V17"), "--version", "V17", "--units", "1", "--items", "3"}), 0) << output_;
  const auto project_before = e2e::Snapshot(Projects() / "GP");

  const std::string through = link.string();
  const std::vector<std::vector<std::string>> commands = {
      {"import-headless", File("c.gxtb"), through + "/NEWP"},
      {"import-headless", File("c.gxtb"), through + "/sub/NEWP"},
      {"export", "GP", through + "/x.gxtb", "--kind", "control-price", "--continue"},
      {"export", "GP", through + "/sub/x.gxtb", "--kind", "control-price", "--continue"},
      {"pack-project", "GP", through + "/sub/x.V17"},
      {"make-project", through + "/NEWP", "--version", "V17", "--units", "1", "--items", "3"},
      {"make-project", through + "/sub/NEWP", "--version", "V17", "--units", "1", "--items", "3"},
      {"convert", "import", File("R.V17"), "--target", through + "/sub", "--host-version", "17", "--rule", "国标"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0] + " " + command[1] + " " + command[2]);
    EXPECT_EQ(AsA(command), 1) << output_;
    EXPECT_NE(output_.find(through), std::string::npos) << output_;
    EXPECT_TRUE(fs::is_empty(Home())) << "made where B's link leads";
    EXPECT_EQ(fs::read_symlink(link), Home());
    EXPECT_EQ(e2e::Snapshot(Projects() / "GP"), project_before) << "the project changed";
  }
}

TEST_F(NewPathsTest, ExportAndPackProjectMakeAMissingOutputFolder) {
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), (Projects() / "P").string()}), 0) << output_;
  ASSERT_EQ(OnRoot({"host-recalc", "P"}), 0) << output_;
  const std::vector<std::vector<std::string>> commands = {
      {"export", "P", File("nodir/sub/x.gxtb"), "--kind", "control-price", "--continue"},
      {"pack-project", "P", File("nodir2/sub/x.V17")},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command[0]);
    EXPECT_EQ(OnRoot(command), 0) << output_;
    EXPECT_TRUE(fs::is_regular_file(command[2])) << output_;
  }
  // One that fails takes back the folders it made: the bid's checks find no bidder in the project.
  EXPECT_EQ(OnRoot({"export", "P", File("gone/sub/x.gxtb"), "--kind", "bid"}), 1) << output_;
  EXPECT_NE(output_.find("投标人为空"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(File("gone"))) << output_;
}

}  // namespace
