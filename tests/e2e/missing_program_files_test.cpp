// A file of the program folder that init-host writes and a command reads, missing: the command says it
// is missing, naming it and the way on (init-host --overwrite), before it changes anything; it is never
// told as a bad entry of the file, nor passed over as empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_folders.h"
#include "fixtures/host_installation.h"
#include "fixtures/recalculated_project.h"

namespace {

namespace fs = std::filesystem;

TEST(MissingProgramFiles, AMissingFileOfTheProgramFolderIsToldAsMissingBeforeAnyChange) {
  const fixtures::RecalculatedProject project;
  const std::string root = project.root().string();
  const std::string again = "`kdxml --root " + root + " init-host --overwrite` writes it again";
  const struct {
    const char* file;
    const char* what;
    std::vector<std::string> command;
  } cases[] = {
      {"集成工具/GxZb.QnSys", "mapping file",
       {"export", "CP1", (project.root() / "导出.gxtb").string(), "--kind", "control-price", "--continue"}},
      {"集成工具/GxZb.QnSys", "mapping file", {"check", "CP1"}},
      {"工作库/工程库.DB", "template work database",
       {"import-headless", (project.root() / "c.gxtb").string(), (project.root() / "用户文件" / "新").string()}},
  };
  std::string output;
  ASSERT_EQ(fixtures::RunKdxml({"make-sample", (project.root() / "c.gxtb").string(), "--control-price"}, output), 0)
      << output;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command.front());
    const fs::path file = project.root() / c.file;
    const fs::path kept = project.root() / "kept";
    fs::rename(file, kept);
    const e2e::Listing before = e2e::ListingOf(project.root());
    std::vector<std::string> arguments = {"--root", root};
    arguments.insert(arguments.end(), c.command.begin(), c.command.end());
    EXPECT_EQ(fixtures::RunKdxml(arguments, output), 1) << output;
    EXPECT_NE(output.find("kdxml: the program folder " + root + " lacks its " + c.what + " " + c.file +
                          " (文件或文件夹不存在)"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(again), std::string::npos) << output;
    EXPECT_EQ(output.find("不是单元格位置"), std::string::npos) << output;
    EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(project.root())), std::vector<std::string>{});
    fs::rename(kept, file);
  }
}

}  // namespace
