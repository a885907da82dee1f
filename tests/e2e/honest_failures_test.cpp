// Commands of the kdxml program that must not lose a user's project or report success for a failure:
// a second import of an archive over the project, a pricing archive refused before its tender import,
// a relative program folder, an export target that is a folder, a mistyped program folder, and an
// upgrade error that must say which project and unit it concerns.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/ini.h"
#include "e2e_folders.h"
#include "fixtures/host_installation.h"
#include "host_program_test.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;

// A program folder made by init-host, and the kdxml program run on it.
class HostFolder : public e2e::HostProgramTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }
};

// Imported a second time, an archive asks before it unpacks over the project: without --overwrite the
// answer is No and the project keeps every byte (the user's edits); with it the archive replaces it.
TEST_F(HostFolder, ASecondConvertImportAsksBeforeUnpackingOverTheProject) {
  const std::string archive = (Root() / "别处.V17").string();
  ASSERT_EQ(Run({"make-project", archive, "--version", "V17", "--units", "2", "--items", "2"}), 0) << output();
  const std::vector<std::string> import = {"convert", "import", archive, "--host-version", "16", "--rule", "国标"};
  ASSERT_EQ(Run(import), 0) << output();
  const fs::path project_ini = Projects() / "别处" / "000.GC";
  IniWriteString(project_ini.string(), "工程档案", "备注", "用户改过");
  const e2e::Listing before = e2e::ListingOf(Projects());

  EXPECT_EQ(Run(import), 1) << output();
  EXPECT_NE(output().find("未导入"), std::string::npos) << output();
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(Projects())), std::vector<std::string>{});

  std::vector<std::string> overwrite = import;
  overwrite.push_back("--overwrite");
  EXPECT_EQ(Run(overwrite), 0) << output();
  EXPECT_EQ(IniReadString(project_ini.string(), "工程档案", "备注", ""), "");
}

// A pricing archive that the unpack would refuse is refused before the tender import: the projects
// folder stays as it was (no unpriced project is left).
TEST_F(HostFolder, ImportPricingChecksTheArchiveBeforeTheTenderImport) {
  const std::string tender = (Root() / "招标.gxzb").string();
  ASSERT_EQ(Run({"make-sample", tender, "--units", "1", "--items", "2"}), 0) << output();
  fixtures::WriteFile(Root() / "坏.V17", "not an archive at all");
  const e2e::Listing before = e2e::ListingOf(Projects());
  EXPECT_EQ(Run({"import-pricing", (Root() / "坏.V17").string(), "--tender", tender, "--project-no", "组价"}), 1)
      << output();
  EXPECT_NE(output().find("工程文件不正确"), std::string::npos) << output();
  EXPECT_EQ(e2e::ListingOf(Projects()), before);
}

// An export whose OUT is an existing folder is refused, and nothing is written beside it.
TEST_F(HostFolder, AnExportToAFolderIsRefused) {
  const fs::path out = Root() / "输出";
  fs::create_directories(out);
  EXPECT_EQ(Run({"export", "P1", out.string(), "--overwrite"}), 1) << output();
  EXPECT_NE(output().find("is a folder"), std::string::npos) << output();
  EXPECT_FALSE(fs::exists(Root() / "输出.XML"));
  EXPECT_TRUE(fs::is_empty(out));
}

// A command given a program folder that does not exist refuses it and makes nothing there: only
// init-host makes a program folder.
TEST(MistypedRoot, ARefusedCommandMakesNoProgramFolder) {
  const fixtures::ScratchFolder scratch;
  const fs::path typo = scratch.path() / "typo";
  std::string output;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"export", "P1", (scratch.path() / "out.xml").string()},
        std::vector<std::string>{"import", (scratch.path() / "none.gxzb").string(), "--project-no", "P1"},
        std::vector<std::string>{"convert", "list"}}) {
    std::vector<std::string> arguments = {"--root", typo.string()};
    arguments.insert(arguments.end(), command.begin(), command.end());
    EXPECT_EQ(fixtures::RunKdxml(arguments, output), 2) << command.front() << "\n" << output;
    EXPECT_NE(output.find("init-host"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(typo)) << command.front();
  }
}

// A program folder given as a relative path: init-host records absolute paths, so the commands run
// from another folder write into the program folder, not below their own current folder.
TEST(RelativeRoot, TheProjectsFolderIsRecordedAbsolute) {
  const fixtures::ScratchFolder first, second;
  const fs::path was = fs::current_path();
  std::string output;
  fs::current_path(first.path());
  const int made = fixtures::RunKdxml({"--root", "rel", "init-host"}, output);
  fs::current_path(second.path());
  const fs::path root = first.path() / "rel";
  const std::string sample = (second.path() / "招标.gxzb").string();
  const int sampled = fixtures::RunKdxml({"make-sample", sample, "--units", "1", "--items", "2"}, output);
  const int imported = fixtures::RunKdxml({"--root", root.string(), "import", sample, "--project-no", "P1"}, output);
  fs::current_path(was);
  ASSERT_EQ(made, 0);
  ASSERT_EQ(sampled, 0);
  EXPECT_EQ(imported, 0) << output;
  const std::string projects = IniReadString((root / "INIT.INI").string(), "软件设置", "工程目录", "");
  EXPECT_TRUE(fs::path(projects).is_absolute()) << projects;
  EXPECT_TRUE(fs::is_directory(root / "用户文件" / "P1"));
  EXPECT_FALSE(fs::exists(second.path() / "rel"));
}

// An upgrade that fails in a unit names the project and the unit, so the user knows what to mend.
TEST_F(HostFolder, AnUpgradeErrorNamesTheProjectAndTheUnit) {
  const fs::path project = Projects() / "旧版工程";
  ASSERT_EQ(Run({"make-project", project.string(), "--version", "V2010", "--units", "1", "--items", "2"}), 0)
      << output();
  fs::path unit;
  for (const auto& entry : fs::directory_iterator(project))
    if (entry.is_directory() && fs::exists(entry.path() / "000.GC")) unit = entry.path();
  ASSERT_FALSE(unit.empty());
  fs::path database;
  for (const auto& entry : fs::directory_iterator(unit))
    if (entry.path().filename().string() == "工程库.DB" || entry.path().filename().string() == "工程库.db")
      database = entry.path();
  ASSERT_FALSE(database.empty());
  {
    platform::db::Connection connection;
    connection.open(database.string());
    connection.exec("DROP TABLE 措施表");
  }
  EXPECT_EQ(Run({"convert", "upgrade", "--all", "--host-version", "16", "--rule", "国标"}), 1) << output();
  EXPECT_NE(output().find("工程库中没有表 措施表"), std::string::npos) << output();
  EXPECT_NE(output().find((project.filename() / unit.filename()).string()), std::string::npos) << output();
}

}  // namespace
