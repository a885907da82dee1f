// The check commands of the kdxml host as a user runs them.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/sample_file.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"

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
    run.status = fixtures::RunKdxml(arguments, run.output);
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
  EXPECT_NE(run.output.find("{\"ran\":true,\"findings\":false,\"report\":\"\",\"messages\":[]}"), std::string::npos)
      << run.output;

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

// The recalculated sample without its unit-price measures (their items carry no 序号 in the stand-in's
// summary, so they would not be labelled with their unit) and with whole quantities (the sample's
// pre-tax item counts 2.4 台, a unit allowed no decimals).
hostgen::SampleOptions CheckedSample() {
  hostgen::SampleOptions options = fixtures::ControlPriceSample();
  std::erase(options.sections, hostgen::UnitSection::kMeasures);
  options.attribute_rules.push_back({"清单项目", "工程量", "2"});
  return options;
}

TEST_F(KdxmlChecks, FormatCheckStartsTheProgramFoldersValidatorAndSaysWhenThereIsNone) {
  // The installation's stand-in is an executable program that notes each start beside itself.
  const std::filesystem::path validator = root / "xmltest.exe";
  const platform::RunResult stand_in = platform::RunProgram(validator.string(), {});
  EXPECT_TRUE(stand_in.succeeded()) << stand_in.error;
  EXPECT_EQ(fixtures::ReadFile(root / "xmltest.started"), "started 0\n");

  // A validator that writes its argument count into a fifo: reading it waits for the start.
  const std::string fifo = (root / "args").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  fixtures::WriteFile(validator, "#!/bin/sh\necho \"args=$#\" > \"$(dirname \"$(readlink -f \"$0\")\")/args\"\n");
  HostRun run = Kdxml({"format-check", "--json"});
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "{\"program\":\"" + validator.string() + "\",\"started\":true,\"messages\":[]}\n");
  const int fd = open(fifo.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[32] = {};
  EXPECT_GT(read(fd, buffer, sizeof buffer - 1), 0);
  close(fd);
  EXPECT_EQ(std::string(buffer), "args=0\n");

  // One that is there but cannot be executed (its interpreter is missing) is said not to have started,
  // and why.
  fixtures::WriteFile(validator, "#!/nonexistent/sh\n");
  run = Kdxml({"format-check", "--json"});
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("\"started\":false"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("kdxml: cannot start " + validator.string() + ": "), std::string::npos) << run.output;

  // A validator of another user's is refused, naming it and its owner, and never started.
  if (::geteuid() == 0) {
    const std::filesystem::path ran = root / "ran";
    fixtures::WriteFile(validator, "#!/bin/sh\ntouch " + ran.string() + "\n");
    ASSERT_EQ(::chown(validator.c_str(), 65534, 65534), 0);
    run = Kdxml({"format-check", "--json"});
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_NE(run.output.find("kdxml: " + validator.string() + " is a file of user "), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("\"started\":false"), std::string::npos) << run.output;
    EXPECT_FALSE(std::filesystem::exists(ran));
  }

  std::filesystem::remove(validator);
  run = Kdxml({"format-check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "not found: " + validator.string() + "\n");
}

TEST(KdxmlCheck, TheRecalculatedSamplePassesAndPlantedFaultsAreReported) {
  fixtures::RecalculatedProject project(CheckedSample());
  std::string text;
  auto check = [&](std::vector<std::string> extra = {}) {
    std::vector<std::string> arguments = {"--root", project.root().string(), "check", "CP1"};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    return fixtures::RunKdxml(arguments, text);
  };
  EXPECT_EQ(check(), 0) << text;

  {
    // A code twice in one unit and a code of 11 digits.
    platform::db::Connection summary;
    summary.open((project.project_dir() / "汇总库.DB").string());
    summary.exec("UPDATE 预算_分部和措施表 SET 编号 = '010101003001' WHERE 编号 = '010103001001' AND Sort < 30");
    summary.exec("UPDATE 预算_分部和措施表 SET 编号 = '01040100100' WHERE 编号 = '010401001001' AND Sort < 30");
  }
  EXPECT_EQ(check(), 1);
  EXPECT_NE(text.find("分部和措施清单：\n【1#教学楼建筑工程】 单位工程重复项目编码:010101003001\n"), std::string::npos) << text;
  EXPECT_NE(text.find("【1#教学楼建筑工程】 单位工程:01040100100：清单项目编码必须是12位，请检查！"), std::string::npos) << text;
  EXPECT_NE(text.find("警告：工程的清单编码必须唯一，请返回修改！"), std::string::npos) << text;

  EXPECT_EQ(check({"--json"}), 1);
  EXPECT_NE(text.find("{\"outcome\":\"findings\",\"reports\":[\"分部和措施清单：\\r\\n"), std::string::npos)
      << text;
}

}  // namespace
