// Two Unix users on one program folder, set up as an installation usually is: owned by one account, its
// top folder 755, with 用户文件 and TMP open to every user. The other user reads the owner's projects,
// imports and browses there as the owner does, whatever the owner's umask was, and a lock that cannot be
// taken names its real reason. The test runs as root and drops to the user nobody (setpriv); it is
// skipped where it cannot.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

class SharedProgramFolderTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ASSERT_EQ(Run({"--root", Root().string(), "import", File("t.gxzb"), "--project-no", "D"}), 0) << output_;
    ASSERT_EQ(Run({"--root", Root().string(), "host-recalc", "D"}), 0) << output_;
    ShareProgramFolder();
  }
};

// No lock needs a place the other user may not write: the projects and the staging folder are locked
// themselves, and nothing is made at the program folder's top.
TEST_F(SharedProgramFolderTest, AnotherUserReadsImportsAndBrowsesWhereTheOwnerDoes) {
  const std::vector<std::string> commands[] = {
      {"project-summary", "D"},
      {"check", "D"},
      {"import", File("c.gxtb"), "--control-price", "--project-no", "U1"},
      {"browse", File("b.gxtb")},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(RunAsOtherUser(command), 0) << output_;
    EXPECT_EQ(output_.find("cannot lock"), std::string::npos) << output_;
  }
  std::vector<std::string> at_top;
  for (const fs::directory_entry& entry : fs::directory_iterator(Root()))
    if (entry.path().filename().string().starts_with(".")) at_top.push_back(entry.path().string());
  EXPECT_EQ(at_top, std::vector<std::string>{});
}

// What the owner ran under a strict umask leaves nothing that keeps another user out.
TEST_F(SharedProgramFolderTest, AStrictUmaskOfOneUserLocksNoOtherOut) {
  fixtures::KdxmlIo strict;
  strict.umask = 077;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"check", "D"}, {"browse", File("b.gxtb")}}) {
    std::vector<std::string> arguments = {"--root", Root().string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    ASSERT_EQ(Run(arguments, strict), 0) << output_;
    SCOPED_TRACE(command.front());
    EXPECT_EQ(RunAsOtherUser(command), 0) << output_;
  }
}

// A project the other user may not read cannot be locked by it: the refusal says why, as the system
// says it, with the project's owner and who may let the user read it, and nothing runs.
TEST_F(SharedProgramFolderTest, ALockThatCannotBeTakenNamesItsRealReason) {
  fs::permissions(Root() / "用户文件" / "D", static_cast<fs::perms>(0700));
  EXPECT_EQ(RunAsOtherUser({"check", "D"}), 1) << output_;
  const std::string project = (Root() / "用户文件" / "D").string();
  EXPECT_NE(output_.find("kdxml: project D (owner root) cannot be opened: cannot lock " + project + ": " +
                         platform::SystemReasonText(EACCES) + "; this user may not read " + project +
                         " (owner root): its owner root or the administrator may give this user the right to read "
                         "it\n"),
            std::string::npos)
      << output_;
}

}  // namespace
