// The command-line road from a sample file to the export of a unit and the two pre-checks, through the
// kdxml host only: init-host, make-sample, import-headless, host-recalc, export-unit in each kind of
// file against whole-unit goldens, check, and five-point.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/project_digest.h"
#include "fixtures/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class WritersEndToEnd : public ::testing::Test {
 protected:
  int Run(std::vector<std::string> arguments, std::string& output) {
    arguments.insert(arguments.begin(), {"--root", root.text()});
    return fixtures::RunKdxml(arguments, output);
  }
  std::string Path(const std::string& name) const { return (root.path() / name).string(); }

  fixtures::ScratchFolder root;
};

TEST_F(WritersEndToEnd, ASampleImportedAndRecalculatedExportsEachKindAndPassesThePrechecks) {
  std::string output;
  ASSERT_EQ(Run({"init-host"}, output), 0) << output;
  ASSERT_EQ(Run({"make-sample", Path("cp.gxtb"), "--control-price", "--units", "2", "--items", "3", "--quotas", "1"},
                output),
            0)
      << output;
  const fs::path project = root.path() / "用户文件" / "E2E";
  ASSERT_EQ(Run({"import-headless", Path("cp.gxtb"), project.string()}, output), 0) << output;
  ASSERT_EQ(Run({"host-recalc", "E2E"}, output), 0) << output;

  // The first unit folder of the project (the folders named by their 工程号).
  std::vector<std::string> units;
  for (const auto& entry : fs::directory_iterator(project)) {
    if (fs::exists(entry.path() / "工程库.DB")) units.push_back(entry.path().filename().string());
  }
  ASSERT_FALSE(units.empty());
  std::sort(units.begin(), units.end());
  for (const std::string kind : {"tender", "bid", "control-price"}) {
    ASSERT_EQ(Run({"export-unit", "E2E", units.front(), "--kind", kind}, output), 0) << kind << ": " << output;
    EXPECT_EQ(fixtures::CompareWithGolden("e2e/export_unit_" + kind + ".txt", output), "");
  }

  // The project checks run to their end (0 passed, 1 findings; 2 would be a check that could not run).
  const int checked = Run({"check", "E2E", "--json"}, output);
  EXPECT_TRUE(checked == 0 || checked == 1) << output;
  EXPECT_NE(output.find("\"outcome\""), std::string::npos) << output;

  ASSERT_EQ(Run({"make-sample", Path("t.gxzb"), "--units", "2", "--items", "3", "--quotas", "1"}, output), 0);
  ASSERT_EQ(Run({"make-sample", Path("b.gxtb"), "--bid", "--units", "2", "--items", "3", "--quotas", "1"}, output), 0);
  EXPECT_EQ(Run({"five-point", Path("t.gxzb"), Path("b.gxtb"), "--json"}, output), 0) << output;
}

}  // namespace
