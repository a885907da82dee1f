// The commands of a program folder shared by several users, run where /proc is not mounted (a container,
// a chroot): each works as it does with /proc, for the folder's owner and for another user of it, but
// for a script on a way others may change, which cannot start there and is said not to. The
// test takes /proc away in a mount namespace of its own, in which it runs every command; it is skipped
// where it cannot make one (it needs root, as running a command as another user does).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <optional>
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
// (The export, whose converter cannot start here under the group's 集成工具, is told below.)
TEST_F(UsersWithoutProcTest, EveryCommandWorksAsWithProc) {
  const std::vector<std::string> commands[] = {
      {"make-project", (Projects() / "OLD").string(), "--version", "V2010", "--units", "2", "--items", "3"},
      {"import-headless", File("t.gxzb"), (Projects() / "N").string()},
      {"import-headless", File("b.gxtb"), (Projects() / "N").string(), "--overwrite"},
      {"host-recalc", "N"},
      {"import", File("c.gxtb"), "--control-price", "--project-no", "W"},
      {"project-summary", "N"},
      {"check", "N"},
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
  EXPECT_TRUE(fs::exists(Out() / "W.V16"));
}

// Under the group's recipe without /proc, a script the system would start on a way others may change
// (the converter in 集成工具 2775; the validator and the program folder's archiver in a top folder its
// group may write) can be started neither by its name nor from its file: each command knows it before
// the start and says so, naming the program and why, never that it started it or handed it a file.
TEST_F(UsersWithoutProcTest, AScriptThatCannotStartHereIsToldAsNotStarted) {
  const std::optional<std::string> archiver = platform::FindProgram("7z");
  ASSERT_EQ(RunAsOtherUser({"import-headless", File("c.gxtb"), (Projects() / "N").string()}), 0) << output_;
  ASSERT_EQ(RunAsOtherUser({"host-recalc", "N"}), 0) << output_;
  const std::string not_here = " cannot be started here: its interpreter reads it from the file judged (as "
                               "/dev/fd/N), which needs /proc, and /proc is not mounted; nor is it started by its "
                               "name, as the folder ";
  const fs::path out = Out() / "N.gxtb", converter = Root() / "集成工具" / "PXmlC.exe";
  const std::string handoff_before = fixtures::ReadFile(Root() / "集成工具" / "ztb.ini");
  EXPECT_EQ(RunAsOtherUser({"export", "N", out.string(), "--kind", "control-price", "--continue", "--json"}), 1)
      << output_;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_NE(output_.find("文件已写出（" + out.string() + "），但未交给转换程序：" + converter.string() + not_here +
                         (Root() / "集成工具").string() + " on its way (mode 2775)"),
            std::string::npos)
      << output_;
  EXPECT_NE(output_.find("\"handoff\":false"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("转换完毕!"), std::string::npos) << output_;
  EXPECT_EQ(fixtures::ReadFile(Root() / "集成工具" / "ztb.ini"), handoff_before);
  EXPECT_FALSE(fs::exists(Root() / "集成工具" / "PXmlC.started"));

  // The program folder's top opened to its group, with the archiver of the program folder there.
  if (archiver) ASSERT_EQ(OnRoot({"pack-project", "N", (Out() / "C3.V17").string()}), 0) << output_;
  fixtures::WriteFile(Root() / "7z", "#!/bin/sh\nexec '" + archiver.value_or("/nonexistent/7z") + "' \"$@\"\n");
  ASSERT_EQ(::chmod((Root() / "7z").c_str(), 0755), 0);
  ASSERT_EQ(::chmod(Root().c_str(), 0775), 0);
  const std::string root_open = Root().string() + " on its way (mode 0775)";
  EXPECT_EQ(RunAsOtherUser({"format-check", "--json"}), 1) << output_;
  EXPECT_NE(output_.find("\"started\":false"), std::string::npos) << output_;
  EXPECT_NE(output_.find((Root() / "xmltest.exe").string() + not_here + root_open), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(Root() / "xmltest.started"));
  if (!archiver) GTEST_SKIP() << "7z is not installed: the archive cannot be made";
  EXPECT_EQ(RunAsOtherUser({"convert", "import", (Out() / "C3.V17").string(), "--host-version", "16", "--rule", "国标"}),
            1)
      << output_;
  EXPECT_NE(output_.find("无法启动压缩程序 7z：" + (Root() / "7z").string() + not_here + root_open), std::string::npos)
      << output_;
  EXPECT_EQ(output_.find("不是压缩包"), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(Projects() / "C3"));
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
  EXPECT_FALSE(result.started);
  EXPECT_NE(result.error.find(script.string() + " cannot be started here: "), std::string::npos) << result.error;
  EXPECT_FALSE(fs::exists(ran));
}

}  // namespace
