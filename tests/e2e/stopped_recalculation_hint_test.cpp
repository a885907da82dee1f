// The message of a project whose recalculation stopped gives the command that completes it to a user
// who may run it (one who may write the project folder); another user of the program folder is told
// that the recalculation needs a user who may write the project, and why this one may not. The second
// user runs through setpriv as nobody; the test is skipped where it is not root.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "fixtures/ended_process.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/shared_folders/system_reason.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kOtherUser = 65534;  // nobody

TEST(StoppedRecalculationHint, TheCommandIsGivenOnlyToAUserWhoMayRunIt) {
  if (::geteuid() != 0 || !fs::exists("/usr/bin/setpriv"))
    GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  fixtures::ScratchFolder scratch;
  fs::permissions(scratch.path(), static_cast<fs::perms>(0755));
  const fs::path root = scratch.path() / "h";
  std::string output;
  auto run = [&](std::vector<std::string> arguments, fixtures::KdxmlIo io) {
    arguments.insert(arguments.begin(), {"--root", root.string()});
    io.output = scratch.path() / "output.txt";
    const int status = fixtures::RunKdxml(arguments, io);
    output = fixtures::ReadFile(io.output);
    return status;
  };
  ASSERT_EQ(run({"init-host"}, {}), 0) << output;
  const std::string file = (root / "c.gxtb").string();
  ASSERT_EQ(run({"make-sample", file, "--control-price", "--units", "2", "--items", "3"}, {}), 0) << output;
  ASSERT_EQ(run({"import-headless", file, (root / "用户文件" / "R8").string()}, {}), 0) << output;
  const std::string project = (root / "用户文件" / "R8").string();
  ASSERT_TRUE(fixtures::InEndedProcess([&] { return MarkRecalculationStarted(project); }));
  fs::permissions(root, static_cast<fs::perms>(0755));
  for (const char* shared : {"用户文件", "TMP"}) fs::permissions(root / shared, static_cast<fs::perms>(0777));

  const std::string stopped = "的重新计算没有完成（程序或计算机中途停止），不能使用；";
  const std::string command = "kdxml --root " + root.string() + " host-recalc R8。";
  fixtures::KdxmlIo other;
  other.user = kOtherUser;
  EXPECT_EQ(run({"check", "R8"}, other), 1) << output;
  EXPECT_NE(output.find(stopped + "本用户不能写入工程文件夹（" + platform::SystemReasonText(EACCES) +
                        "），须由能写入它的用户重新计算工程：" + command),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("请重新计算工程"), std::string::npos) << output;

  EXPECT_EQ(run({"check", "R8"}, {}), 1) << output;
  EXPECT_NE(output.find(stopped + "请重新计算工程：" + command), std::string::npos) << output;
  EXPECT_EQ(run({"host-recalc", "R8"}, {}), 0) << output;
}

}  // namespace
