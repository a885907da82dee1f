// A project number taken by another user's project that this user may not read: the import refuses
// the number as taken, never as a lock it could not take, and tells to delete a stopped project's
// folder only a user who may. The test runs as root and drops to the user nobody (setpriv); it is
// skipped where it cannot.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kOtherUser = 65534;  // nobody

class NumberTakenByOtherUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
      GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    fs::permissions(scratch_.path(), static_cast<fs::perms>(0755));
    ASSERT_EQ(Run({"--root", Root().string(), "init-host"}), 0) << output_;
    ASSERT_EQ(Run({"make-sample", File("c.gxtb"), "--control-price", "--units", "1", "--items", "2"}), 0)
        << output_;
    fs::permissions(File("c.gxtb"), static_cast<fs::perms>(0644));
    fs::permissions(Root() / "用户文件", static_cast<fs::perms>(0777));
  }

  fs::path Root() const { return scratch_.path() / "H"; }
  std::string File(const std::string& name) const { return (scratch_.path() / name).string(); }

  int Run(const std::vector<std::string>& arguments, fixtures::KdxmlIo io = {}) {
    io.output = scratch_.path() / "output.txt";
    const int status = fixtures::RunKdxml(arguments, io);
    output_ = fixtures::ReadFile(io.output);
    return status;
  }
  // The import of c.gxtb under `number`, by the owner (umask 077) or by the other user.
  int Import(const std::string& number, bool other_user) {
    fixtures::KdxmlIo io;
    if (other_user)
      io.user = kOtherUser;
    else
      io.umask = 077;
    return Run(
        {"--root", Root().string(), "import", File("c.gxtb"), "--control-price", "--project-no", number}, io);
  }

  fixtures::ScratchFolder scratch_;
  std::string output_;
};

TEST_F(NumberTakenByOtherUserTest, TheNumberIsTakenByAProjectThisUserMayNotRead) {
  ASSERT_EQ(Import("SAME", false), 0) << output_;
  EXPECT_EQ(Import("SAME", true), 1) << output_;
  EXPECT_NE(output_.find("工程号已存在，请重新输入!"), std::string::npos) << output_;
  EXPECT_NE(output_.find("by a project this user may not read"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("cannot lock"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("delete"), std::string::npos) << output_;
}

// A stopped import's folder the other user can read but not delete: the hint to delete it goes to its
// owner only.
TEST_F(NumberTakenByOtherUserTest, OnlyAUserWhoMayDeleteIsToldToDelete) {
  ASSERT_EQ(Import("STOP", false), 0) << output_;
  const fs::path project = Root() / "用户文件" / "STOP";
  fs::permissions(project, static_cast<fs::perms>(0755));
  // A mark that names no writer: an import that stopped.
  { std::ofstream(project / "导入未完成.txt") << "stopped\r\n"; }
  fs::permissions(project / "导入未完成.txt", static_cast<fs::perms>(0644));
  EXPECT_EQ(Import("STOP", true), 1) << output_;
  EXPECT_NE(output_.find("工程号已存在"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("delete its folder"), std::string::npos) << output_;
  EXPECT_NE(output_.find("may not delete"), std::string::npos) << output_;
  EXPECT_EQ(Import("STOP", false), 1) << output_;
  EXPECT_NE(output_.find("delete its folder " + project.string()), std::string::npos) << output_;
}

}  // namespace
