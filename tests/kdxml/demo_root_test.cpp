// The demo's program folder (scripts/demo-root.sh, which scripts/demo.sh runs first): a folder given
// with KDXML_DEMO_ROOT can be run again, and only what the demo made there is made afresh.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

platform::RunResult PrepareDemoRoot(const fs::path& root) {
  return platform::RunProgram(
      "/bin/bash",
      {(fs::path(KDXML_SOURCE_DIR) / "scripts" / "demo-root.sh").string(), KDXML_HOST_PATH, root.string()});
}

// A second run in the same folder: the installation is written again and the demo's own samples and
// projects are gone before the demo makes them again; what the user put there stays.
TEST(DemoRoot, ASecondRunInTheSameFolderStartsAfreshAndKeepsTheUsersFiles) {
  const fixtures::ScratchFolder scratch;
  const fs::path root = scratch.path() / "演示";
  const platform::RunResult first = PrepareDemoRoot(root);
  ASSERT_TRUE(first.succeeded()) << first.output;
  ASSERT_TRUE(fs::exists(root / "INIT.INI"));
  fixtures::WriteFile(root / "演示工程_招标.gxzb", "上次的样例");
  fixtures::WriteFile(root / "用户文件" / "演示控制价" / "000.GC", "[工程档案]\r\n");
  fixtures::WriteFile(root / "用户文件" / "旧版归档" / "000.GC", "[工程档案]\r\n");
  fixtures::WriteFile(root / "用户文件" / "我的工程" / "000.GC", "[工程档案]\r\n");

  const platform::RunResult second = PrepareDemoRoot(root);
  ASSERT_TRUE(second.succeeded()) << second.output;
  EXPECT_FALSE(fs::exists(root / "演示工程_招标.gxzb"));
  EXPECT_FALSE(fs::exists(root / "用户文件" / "演示控制价"));
  EXPECT_FALSE(fs::exists(root / "用户文件" / "旧版归档"));
  EXPECT_TRUE(fs::exists(root / "用户文件" / "我的工程" / "000.GC"));
}

// An installation the demo did not make (no mark) is no demo folder: it is refused as init-host
// refuses it, and nothing in it changes.
TEST(DemoRoot, AnInstallationTheDemoDidNotMakeIsLeftAlone) {
  const fixtures::ScratchFolder scratch;
  fixtures::MakeHostInstallation(scratch.path());
  fixtures::WriteFile(scratch.path() / "演示工程_招标.gxzb", "用户的文件");
  const e2e::Listing before = e2e::ListingOf(scratch.path());
  const platform::RunResult run = PrepareDemoRoot(scratch.path());
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("holds a host installation already"), std::string::npos) << run.output;
  EXPECT_TRUE(e2e::ListingOf(scratch.path()) == before);
}

}  // namespace
