// What an export and the hints around it tell the user: a report with its caption, a table that lacks a
// column named with its file (and the export ended where the system ends it), the effect of
// --skip-analysis in the help, a folder OUT refused without offering --overwrite, and a project number
// that starts with "-" given in a hint as the command line reads it back.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"
#include "platform/shared_folders/paths.h"

namespace {

namespace fs = std::filesystem;

void Sql(const fs::path& database, const std::string& sql) {
  platform::db::Connection connection;
  connection.open(database.string());
  connection.exec(sql);
}

std::vector<std::string> ControlPriceExport(const fixtures::RecalculatedProject& project,
                                            const std::string& out) {
  return {"--root", project.root().string(), "export", "CP1", out, "--kind", "control-price", "--continue"};
}

// The check that stops an export on a quota hung directly under a unit-price measure division shows its
// findings under the words that say what they are: the report window's caption, printed first.
TEST(ExportMessages, AReportIsShownWithItsCaption) {
  const fixtures::RecalculatedProject project;
  // The row after the first division of the unit-price measures becomes a quota of that division.
  Sql(project.project_dir() / "汇总库.DB",
      "UPDATE 预算_分部和措施表 SET Mark = '定额' WHERE rowid = (SELECT rowid FROM 预算_分部和措施表 WHERE "
      "Sort > "
      "(SELECT Sort FROM 预算_分部和措施表 WHERE Mark = '部' AND Sort > (SELECT MIN(Sort) FROM "
      "预算_分部和措施表 "
      "WHERE Mark = '类' AND 名称 LIKE '%单价措施%') ORDER BY Sort LIMIT 1) ORDER BY Sort LIMIT 1)");
  const fixtures::ScratchFolder target;
  constexpr std::string_view kCaption = "单价措施分部下面不能直接挂定额，请检查以下分部：";
  for (const bool json : {false, true}) {
    SCOPED_TRACE(json);
    std::vector<std::string> command = ControlPriceExport(project, target / "out.gxtb");
    if (json) command.push_back("--json");
    std::string output;
    EXPECT_EQ(fixtures::RunKdxml(command, output), 1) << output;
    EXPECT_FALSE(fs::exists(target / "out.gxtb"));
    if (json) {
      // The report's first line in "reports".
      EXPECT_NE(output.find("\"reports\":[\"" + std::string(kCaption) + "\\r\\n"), std::string::npos)
          << output;
    } else {
      const std::size_t caption = output.find(std::string(kCaption) + "\n");
      ASSERT_NE(caption, std::string::npos) << output;
      EXPECT_NE(output.find("：", caption + kCaption.size()), std::string::npos) << output;
    }
  }
}

// A whole-unit measure table without 计算基础 ends the export at the remark it gives every measure: the
// missing column named with its unit and file, exit 1, no file written.
TEST(ExportMessages, AMeasureTableWithoutItsBasisEndsTheExportNamingTheFile) {
  const fixtures::RecalculatedProject project;
  const fs::path summary = project.unit_dir("51") / "汇总库.DB";
  Sql(summary, "ALTER TABLE 费用_总价措施表 DROP COLUMN 计算基础");
  const fixtures::ScratchFolder target;
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml(ControlPriceExport(project, target / "m1.gxtb"), output), 1) << output;
  EXPECT_NE(output.find("数据库出错（单位工程 51：" + platform::ShownPath(summary.string()) +
                        "）：表 费用_总价措施表 缺少列 计算基础"),
            std::string::npos)
      << output;
  EXPECT_FALSE(fs::exists(target / "m1.gxtb"));
}

TEST(ExportMessages, HelpSaysWhatSkippingTheAnalysisTablesDoesToTheFile) {
  std::string output;
  EXPECT_EQ(fixtures::RunKdxml({"export", "--help"}, output), 0) << output;
  EXPECT_NE(output.find("the written file then fails the re-check's price sums"), std::string::npos)
      << output;
}

class HostHintsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(Run({"init-host"}), 0) << output_; }
  fs::path Root() const { return scratch_.path() / "H"; }
  int Run(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), {"--root", Root().string()});
    return fixtures::RunKdxml(arguments, output_);
  }
  fixtures::ScratchFolder scratch_;
  std::string output_;
};

// An OUT that is a folder is refused as a folder: --overwrite, which replaces a file, is not offered.
TEST_F(HostHintsTest, AFolderOutIsRefusedWithoutOfferingOverwrite) {
  const fs::path folder = scratch_.path() / "folder";
  fixtures::WriteFile(folder / "inside.txt", "x");
  for (const bool overwrite : {false, true}) {
    SCOPED_TRACE(overwrite);
    std::vector<std::string> command = {"make-sample", folder.string()};
    if (overwrite) command.push_back("--overwrite");
    EXPECT_EQ(Run(command), 1) << output_;
    EXPECT_NE(output_.find(folder.string() + " is a folder; OUT names the file to write"), std::string::npos)
        << output_;
    EXPECT_EQ(output_.find("--overwrite replaces it"), std::string::npos) << output_;
  }
  EXPECT_EQ(fixtures::ReadFile(folder / "inside.txt"), "x");
}

// The words of the first command in backquotes in a note.
std::vector<std::string> HintedCommand(const std::string& output) {
  const std::size_t open = output.find('`');
  const std::size_t close = output.find('`', open + 1);
  if (open == std::string::npos || close == std::string::npos) return {};
  std::istringstream words(output.substr(open + 1, close - open - 1));
  std::vector<std::string> command;
  for (std::string word; words >> word;) command.push_back(word);
  return command;
}

// A project number that starts with "-" stands after "--" in the command a hint gives, so that pasting
// it runs that command on that project.
TEST_F(HostHintsTest, ADashedProjectNumberInAHintIsReadBackAsTheNumber) {
  ASSERT_EQ(Run({"make-sample", (scratch_.path() / "t.gxzb").string(), "--units", "2", "--items", "3"}), 0)
      << output_;
  ASSERT_EQ(Run({"import", (scratch_.path() / "t.gxzb").string(), "--project-no=-P"}), 0) << output_;
  EXPECT_EQ(Run({"check", "--", "-P"}), 1) << output_;
  std::vector<std::string> hinted = HintedCommand(output_);
  ASSERT_EQ(hinted, (std::vector<std::string>{"kdxml", "--root", Root().string(), "host-recalc", "--", "-P"}))
      << output_;
  hinted.erase(hinted.begin());
  EXPECT_EQ(fixtures::RunKdxml(hinted, output_), 0) << output_;
  EXPECT_EQ(Run({"check", "--", "-P"}), 0) << output_;
}

}  // namespace
