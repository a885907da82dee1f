// An import's mark leaves the project only after the command's last write, the host's quantity tables
// given to the units of the file's project only, while a unit whose
// pricing fails is rolled back and leaves the project usable; a mark that cannot be written stops the
// import before its first write; a unit folder that cannot be made ends the import as a failure. A
// marked folder is named as the stopped work it is by every command that meets it, and several
// archive keys are set in one write. A pricing or packing that fails names the files the user has.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "common/ini.h"
#include "e2e_folders.h"
#include "fixtures/db_test_support.h"
#include "fixtures/ended_process.h"
#include "fixtures/scratch_folder.h"
#include "host_program_test.h"
#include "platform/db/connection.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kImportUnfinished = "的导入没有完成";

class ProjectMarkTest : public e2e::HostProgramTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }
  std::string InRoot(const std::string& name) const { return (Root() / name).string(); }
  std::string ControlPrice() {
    const std::string file = InRoot("控制价.gxtb");
    if (!fs::exists(file)) {
      EXPECT_EQ(Run({"make-sample", file, "--control-price", "--units", "2", "--items", "3"}), 0) << output();
    }
    return file;
  }
  static bool Marked(const fs::path& folder) { return HalfBuiltProjectMessage(folder.string()).has_value(); }
  // The unit folders of a project (those holding a 000.GC), in name order.
  static std::vector<fs::path> Units(const fs::path& project) {
    std::vector<fs::path> units;
    for (const auto& entry : fs::directory_iterator(project))
      if (entry.is_directory() && fs::exists(entry.path() / "000.GC")) units.push_back(entry.path());
    std::sort(units.begin(), units.end());
    return units;
  }
};

// The host gives the units of the file's project their quantity tables after the import. A unit of
// the project it replaced that the file lacks (a damaged work database in it) goes before that last
// step, which then completes the project; a folder of the user's that looks like a unit stays as it is.
TEST_F(ProjectMarkTest, AHeadlessImportOverAProjectDropsTheUnitsTheFileLacksBeforeItsLastStep) {
  const fs::path project = Projects() / "控制价";
  fixtures::WriteFile(project / "000.GC", "[工程档案]\r\n");
  fixtures::WriteFile(project / "99" / "000.GC", "[工程档案]\r\n");
  fixtures::WriteFile(project / "99" / "工程库.DB", "no database at all, only some text to read");
  fixtures::WriteFile(project / "旧资料" / "000.GC", "[工程档案]\r\n");
  {
    platform::db::Connection users;
    users.open((project / "旧资料" / "工程库.DB").string());
    users.exec("CREATE TABLE 备注 (内容 TEXT)");
  }
  const std::string users_database = fixtures::ReadFile(project / "旧资料" / "工程库.DB");
  EXPECT_EQ(Run({"import-headless", ControlPrice(), project.string(), "--overwrite"}), 0) << output();
  EXPECT_FALSE(fs::exists(project / "99"));
  EXPECT_EQ(fixtures::ReadFile(project / "旧资料" / "工程库.DB"), users_database);
  EXPECT_FALSE(Marked(project));
  EXPECT_EQ(Run({"project-summary", "控制价"}), 0) << output();
}

// A mark that cannot be written (a folder with something in it where its file goes) stops the import
// before it writes anything.
TEST_F(ProjectMarkTest, AnImportWhoseMarkCannotBeWrittenWritesNothing) {
  const fs::path project = Projects() / "控制价";
  fixtures::WriteFile(project / "000.GC", "[工程档案]\r\n");
  fixtures::WriteFile(project / std::string(kImportMarkerFile) / "内容.txt", "x");
  const e2e::Listing before = e2e::ListingOf(project);
  EXPECT_EQ(Run({"import-headless", ControlPrice(), project.string(), "--overwrite"}), 1) << output();
  EXPECT_NE(output().find(std::string(kImportMarkerFile)), std::string::npos) << output();
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(project)), std::vector<std::string>{});
}

// A unit folder that cannot be made (a file in its place) ends the import as a failure, naming the
// folder, and the project is left marked, not reported imported without that unit.
TEST_F(ProjectMarkTest, AUnitFolderThatCannotBeMadeFailsTheImport) {
  const fs::path made = Projects() / "先导入";
  ASSERT_EQ(Run({"import-headless", ControlPrice(), made.string()}), 0) << output();
  const std::vector<fs::path> units = Units(made);
  ASSERT_FALSE(units.empty());
  const fs::path project = Projects() / "控制价";
  fixtures::WriteFile(project / "000.GC", "[工程档案]\r\n");
  fixtures::WriteFile(project / units.back().filename(), "a file where the unit folder goes");
  EXPECT_EQ(Run({"import-headless", ControlPrice(), project.string(), "--overwrite"}), 1) << output();
  EXPECT_NE(output().find("无法创建单位工程文件夹"), std::string::npos) << output();
  EXPECT_TRUE(Marked(project));
}

// A unit of the priced archive that lacks 清单表 is named with the table and priced without its quotas;
// a unit whose pricing fails otherwise is rolled back and named with the reason. Either way the command
// ends with exit 1, and the project, consistent, keeps no mark: the next command opens it. A file of
// the archive is named by the archive and its path inside it, never by the private folder it was
// unpacked into, nor by the imported project's file when the archive's is the one that failed.
TEST_F(ProjectMarkTest, APricingImportWithAFailedUnitLeavesAUsableProject) {
  if (!platform::FindProgram("7z")) GTEST_SKIP() << "7z is not installed";
  struct Case {
    std::string name;
    std::function<void(const fs::path& database)> change;  // of the archive's second unit
    std::vector<std::string> told;
    std::string entry_told;  // what follows the archive's file of the unit, "" when it is not named
  };
  const auto sql = [](std::string statement) {
    return [statement](const fs::path& database) {
      platform::db::Connection work;
      work.open(database.string(), platform::db::OpenMode::kExisting);
      work.exec(statement);
    };
  };
  const std::vector<Case> cases = {
      {"a unit without 清单表", sql("DROP TABLE 清单表"), {"打开库出错（单位工程“"}, "，表“清单表”）"},
      {"a unit whose pricing fails", sql("ALTER TABLE 清单表 RENAME COLUMN 换算信息 TO 旧换算信息"),
       {"组价失败，未做改动："}, ""},
      {"a unit whose resources have a damaged page",
       [](const fs::path& database) { dbtest::DamageTablePage(database.string(), "工料机"); },
       {"组价失败，未做改动：数据库出错（单位工程“"}, "）：数据库文件已损坏"},
  };
  const std::string tender = InRoot("招标.gxzb");
  ASSERT_EQ(Run({"make-sample", tender, "--units", "2", "--items", "3"}), 0) << output();
  const std::string control_price = ControlPrice();
  int number = 0;
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    const std::string source = "组价来源" + std::to_string(++number), project = "P" + std::to_string(number);
    ASSERT_EQ(Run({"import-headless", control_price, (Projects() / source).string()}), 0) << output();
    const std::vector<fs::path> units = Units(Projects() / source);
    ASSERT_EQ(units.size(), 2u);
    test.change(units.back() / "工程库.DB");
    const std::string archive = InRoot(source + ".V17");
    ASSERT_EQ(Run({"pack-project", source, archive}), 0) << output();

    EXPECT_EQ(Run({"import-pricing", archive, "--tender", tender, "--project-no", project}), 1) << output();
    for (const std::string& text : test.told) EXPECT_NE(output().find(text), std::string::npos) << output();
    if (!test.entry_told.empty()) {
      const std::string entry = archive + " 中的 " + units.back().filename().string() + "/工程库.DB";
      EXPECT_NE(output().find(entry + test.entry_told), std::string::npos) << output();
    }
    EXPECT_EQ(output().find("kdxml-pricing-"), std::string::npos) << output();
    EXPECT_FALSE(Marked(Projects() / project));
    EXPECT_EQ(Run({"project-summary", project}), 0) << output();
  }
}

// A project that cannot be packed is named by its own file, not by the copy the packing works on.
TEST_F(ProjectMarkTest, APackingThatFailsNamesTheProjectsOwnFile) {
  const fs::path project = Projects() / "损坏";
  ASSERT_EQ(Run({"import-headless", ControlPrice(), project.string()}), 0) << output();
  const fs::path database = Units(project).front() / "工程库.DB";
  fixtures::WriteFile(database, std::string(4096, 'x'));
  EXPECT_EQ(Run({"pack-project", "损坏", InRoot("损坏.V17")}), 1) << output();
  EXPECT_NE(output().find(database.string() + "）：不是数据库文件"), std::string::npos) << output();
  EXPECT_EQ(output().find("kdxml-pack-"), std::string::npos) << output();
  EXPECT_FALSE(fs::exists(InRoot("损坏.V17")));
}

// Every key of one project-archive command is written at once: a refused one leaves the file as it was.
TEST_F(ProjectMarkTest, ProjectArchiveSetsAllItsKeysOrNone) {
  ASSERT_EQ(Run({"import-headless", ControlPrice(), (Projects() / "P").string()}), 0) << output();
  const fs::path archive = Projects() / "P" / "000.GC";
  const std::string before = fixtures::ReadFile(archive);
  EXPECT_EQ(Run({"project-archive", "P", "--set", "投标人=甲公司", "--set", "[坏键=1"}), 2) << output();
  EXPECT_EQ(fixtures::ReadFile(archive), before);

  EXPECT_EQ(Run({"project-archive", "P", "--set", "投标人=甲公司", "--set", "项目经理=李四"}), 0) << output();
  EXPECT_EQ(IniReadString(archive.string(), "工程档案", "投标人", ""), "甲公司");
  EXPECT_EQ(IniReadString(archive.string(), "工程档案", "项目经理", ""), "李四");
}

// A number taken by a stopped import is named as such, with what clears it; a stopped import that left
// only its mark and 000.GC is that, not "no project", for host-recalc and pack-project too.
TEST_F(ProjectMarkTest, AMarkedFolderIsNamedAsTheStoppedWorkItIs) {
  const std::string tender = InRoot("招标.gxzb");
  ASSERT_EQ(Run({"make-sample", tender, "--units", "1", "--items", "2"}), 0) << output();
  const fs::path stopped = Projects() / "停止";
  fs::create_directories(stopped);
  ASSERT_TRUE(fixtures::InEndedProcess([&] { return MarkImportStarted(stopped.string()); }));
  fixtures::WriteFile(stopped / "000.GC", "[工程文件]\r\n");

  EXPECT_EQ(Run({"import", tender, "--project-no", "停止"}), 1) << output();
  EXPECT_NE(output().find("工程号已存在"), std::string::npos) << output();
  EXPECT_NE(output().find(kImportUnfinished), std::string::npos) << output();
  EXPECT_NE(output().find("请删除后重新导入"), std::string::npos) << output();
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"host-recalc", "停止"}, {"pack-project", "停止", InRoot("停止.V17")}}) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(Run(command), 1) << output();
    EXPECT_NE(output().find(kImportUnfinished), std::string::npos) << output();
    EXPECT_EQ(output().find("no project"), std::string::npos) << output();
  }
}

}  // namespace
