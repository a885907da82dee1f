// The upgrade of a freshly imported, recalculated project is done in one run: the next run finds
// nothing to change and leaves every file of the project as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e/host_program_test.h"
#include "fixtures/project_digest.h"

namespace {

namespace fs = std::filesystem;

using UpgradeInOneRunTest = e2e::HostProgramTest;

TEST_F(UpgradeInOneRunTest, ASecondUpgradeFindsNothingToChange) {
  const std::string sample = (Root() / "c.gxtb").string();
  ASSERT_EQ(
      fixtures::RunKdxml({"make-sample", sample, "--control-price", "--units", "2", "--items", "3"}, output_),
      0)
      << output_;
  ASSERT_EQ(Run({"import", sample, "--control-price", "--project-no", "UP"}), 0) << output();
  ASSERT_EQ(Run({"host-recalc", "UP"}), 0) << output();
  const std::string projects = (Root() / "用户文件").string();

  ASSERT_EQ(Run({"convert", "upgrade", "UP", "--host-version", "16", "--rule", "国标"}), 0) << output();
  EXPECT_NE(output().find("upgraded 1 project in " + projects + ": UP"), std::string::npos) << output();
  const std::string upgraded = fixtures::ProjectDump(Root() / "用户文件" / "UP");

  ASSERT_EQ(Run({"convert", "upgrade", "UP", "--host-version", "16", "--rule", "国标"}), 0) << output();
  EXPECT_EQ(output(), "nothing to change, already upgraded: UP\n");
  EXPECT_EQ(fixtures::ProjectDump(Root() / "用户文件" / "UP"), upgraded);
}

}  // namespace
