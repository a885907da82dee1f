// kdxml browse as a user runs it on the samples kdxml make-sample writes.
#include <gtest/gtest.h>

#include "fixtures/host_installation.h"
#include "fixtures/scratch_folder.h"
#include "platform/paths.h"

namespace {

struct HostRun {
  int status;
  std::string output;
};

class BrowseCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(fixtures::RunKdxml({"--root", root.string(), "init-host"}), 0); }
  HostRun Kdxml(const std::vector<std::string>& arguments) {
    std::vector<std::string> all{"--root", root.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    HostRun run{};
    run.status = fixtures::RunKdxml(all, run.output);
    return run;
  }
  std::string Sample(const std::string& name, const std::string& kind_flag) {
    const std::string file = scratch / name;
    std::vector<std::string> arguments{"make-sample", file, "--units", "2", "--items", "3"};
    if (!kind_flag.empty()) arguments.push_back(kind_flag);
    EXPECT_EQ(Kdxml(arguments).status, 0);
    return file;
  }

  fixtures::ScratchFolder scratch;
  std::filesystem::path root = scratch.path() / "程序";
};

TEST_F(BrowseCommandTest, LoadsTheThreeSamples) {
  for (const std::string flag : {"", "--bid", "--control-price"}) {
    const HostRun run = Kdxml({"browse", Sample("sample" + flag + ".xml", flag)});
    EXPECT_EQ(run.status, 0) << flag << run.output;
    EXPECT_NE(run.output.find("导入完成！"), std::string::npos) << flag << run.output;
    const auto staging = platform::ResolvePath((root / "tmp" / "南宁市某中学教学楼建设项目_0" / "ztb.db").string());
    EXPECT_TRUE(run.output.ends_with("\nstaging: " + staging.string() + "\n")) << flag << run.output;
  }
  const HostRun slot = Kdxml({"browse", Sample("bid.gxtb", "--bid"), "--slot", "1"});
  EXPECT_NE(slot.output.find("建设项目_1"), std::string::npos) << slot.output;
}

TEST_F(BrowseCommandTest, AFileOfTheOtherStandardIsRefused) {
  const std::string regional = Sample("tender.gxzb", "");
  const HostRun national = Kdxml({"browse", regional, "--national"});
  EXPECT_EQ(national.status, 1);
  EXPECT_NE(national.output.find("该文件不属于国家标准文件"), std::string::npos) << national.output;
  EXPECT_EQ(national.output.find("staging:"), std::string::npos) << national.output;

  const std::string gb = scratch / "gb.xml";
  fixtures::WriteFile(gb, "<?xml version=\"1.0\"?><ConstructionProject Name=\"x\"/>");
  const HostRun run = Kdxml({"browse", gb});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.output.find("该文件不属于区标准文件"), std::string::npos) << run.output;
}

}  // namespace
