// The check commands of the kdxml host as a user runs them.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/host_installation.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"

namespace {

struct HostRun {
  int status = -1;
  std::string output;  // stdout and stderr
};

class KdxmlChecks : public ::testing::Test {
 protected:
  void SetUp() override { fixtures::MakeHostInstallation(root); }
  HostRun Kdxml(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", root.string()});
    HostRun run;
    run.status = fixtures::RunKdxml(arguments, scratch.path() / "output.txt");
    run.output = fixtures::ReadFile(scratch.path() / "output.txt");
    return run;
  }
  fixtures::ScratchFolder scratch;
  std::filesystem::path root = scratch.path() / "程序";
};

TEST_F(KdxmlChecks, FivePointOfTheSampleTenderAndBid) {
  hostgen::SampleOptions bid;
  bid.kind = hostgen::SampleKind::kBid;
  const auto tender_file = fixtures::WriteSample(scratch.path() / "招标.gxzb");
  const auto bid_file = fixtures::WriteSample(scratch.path() / "投标.gxtb", bid);
  HostRun run = Kdxml({"five-point", tender_file.string(), bid_file.string()});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("检测完成，未发现五统一问题!"), std::string::npos) << run.output;

  run = Kdxml({"five-point", tender_file.string(), bid_file.string(), "--json"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("{\"ran\":true,\"findings\":false,\"report\":\"\"}"), std::string::npos) << run.output;

  // The tender given as the bid: its facts are all missing from the "bid".
  run = Kdxml({"five-point", tender_file.string(), tender_file.string()});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("投标文件不存在该项：项目编号="), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("警告：请认真检查以上信息"), std::string::npos) << run.output;
}

TEST_F(KdxmlChecks, FivePointOfAnUnreadableTenderNamesIt) {
  const auto bid_file = fixtures::WriteSample(scratch.path() / "投标.gxtb");
  fixtures::WriteFile(scratch.path() / "坏.gxzb", "<建设项目><单项工程>");
  const HostRun run = Kdxml({"five-point", (scratch.path() / "坏.gxzb").string(), bid_file.string()});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("坏.gxzb"), std::string::npos) << run.output;
  EXPECT_EQ(run.output.find("检测完成"), std::string::npos) << run.output;
}

}  // namespace
