// The commands of a program folder shared by several users, run where /proc is not mounted (a container,
// a chroot): each works as it does with /proc, for the folder's owner and for another user of it. The
// test takes /proc away in a mount namespace of its own, in which it runs every command; it is skipped
// where it cannot make one (it needs root, as running a command as another user does).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"
#include "platform/process.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

class UsersWithoutProcTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      GTEST_SKIP() << "no mount namespace can be made here: " << platform::SystemReasonText(errno);
    if (::umount2("/proc", MNT_DETACH) != 0)
      GTEST_SKIP() << "/proc cannot be taken away here: " << platform::SystemReasonText(errno);
    proc_taken_ = true;
    ASSERT_FALSE(fs::exists("/proc/self"));
    // The program folder and the samples made without /proc too.
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kOtherUser);  // the other user's own group
    MakeOutOpenToAll();
  }

  // /proc again for what the test program does after the test (its own end included).
  void TearDown() override {
    if (proc_taken_) ::mount("proc", "/proc", "proc", 0, nullptr);
  }

  fs::path Projects() const { return Root() / "用户文件"; }

  bool proc_taken_ = false;
};

// The three that failed for want of /proc (a new import making its project's folder, a re-import
// opening the databases it holds, browse making its staging folder), and a sample of the rest, each run
// as another user of the program folder: every one completes, and no project is left marked unfinished.
TEST_F(UsersWithoutProcTest, EveryCommandWorksAsWithProc) {
  const std::vector<std::string> commands[] = {
      {"make-project", (Projects() / "OLD").string(), "--version", "V2010", "--units", "2", "--items", "3"},
      {"import-headless", File("t.gxzb"), (Projects() / "N").string()},
      {"import-headless", File("b.gxtb"), (Projects() / "N").string(), "--overwrite"},
      {"host-recalc", "N"},
      {"import", File("c.gxtb"), "--control-price", "--project-no", "W"},
      {"project-summary", "N"},
      {"check", "N"},
      {"export", "N", (Out() / "N.gxtb").string(), "--kind", "bid"},
      {"project-archive", "N", "--set", "施工单位=某建筑公司"},
      {"pack-project", "W", (Out() / "W.V16").string()},
      {"browse", File("b.gxtb")},
      {"precheck", File("b.gxtb"), "--tender", File("t.gxzb")},
      {"convert", "upgrade", "OLD", "--host-version", "16", "--rule", "国标"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front() + (command.back() == "--overwrite" ? " --overwrite" : ""));
    EXPECT_EQ(RunAsOtherUser(command), 0) << output_;
  }
  for (const char* project : {"N", "W"}) {
    EXPECT_TRUE(fs::exists(Projects() / project / "000.GC")) << project;
    EXPECT_FALSE(fs::exists(Projects() / project / "导入未完成.txt")) << project;
  }
  EXPECT_TRUE(fs::exists(Out() / "N.gxtb"));
  EXPECT_TRUE(fs::exists(Out() / "W.V16"));
}

// Without /proc a script cannot be read from its judged file, so it is started by its name only where
// no other user may change what the name leads to. In a folder everyone may write (not sticky) another
// user could put their own file at the name between the judgement and the start: it is not started.
TEST_F(UsersWithoutProcTest, AScriptInAFolderOthersMayWriteIsNotStartedByItsName) {
  const fs::path open = Root() / "open", script = open / "7z", ran = Root() / "ran";
  fs::create_directory(open);
  ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
  {
    std::FILE* file = std::fopen(script.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fprintf(file, "#!/bin/sh\ntouch '%s'\n", ran.c_str());
    std::fclose(file);
  }
  ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
  const platform::RunResult result = platform::RunProgram(script.string(), {});
  EXPECT_NE(result.exit_code, 0) << result.output;
  EXPECT_FALSE(fs::exists(ran));
}

}  // namespace
