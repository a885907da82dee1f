// An import again into a project's folder (import-headless --overwrite): the folder then holds the
// file's project as a fresh import of the file leaves it, its recalculation still to come, with nothing
// of the replaced project's results; a summary that is no database is replaced with the rest; an import
// refused before its first write leaves the old project whole; one stopped part-way says what the
// folder holds now.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "common/import_marker.h"
#include "e2e/e2e_folders.h"
#include "e2e/host_program_test.h"
#include "fixtures/hot_journal.h"
#include "fixtures/scratch_folder.h"
#include "platform/db/connection.h"

namespace {

namespace fs = std::filesystem;

// A user who owns nothing else here and has no name: the owner of a planted journal.
constexpr unsigned kPlanter = 4100;

class ReimportTest : public e2e::HostProgramTest {
 protected:
  void SetUp() override {
    HostProgramTest::SetUp();
    for (const auto& [name, units] : {std::pair{"six.gxtb", "6"}, std::pair{"four.gxtb", "4"}})
      ASSERT_EQ(Run({"make-sample", File(name), "--control-price", "--units", units, "--items", "3"}), 0)
          << output();
    ASSERT_EQ(Run({"import-headless", File("six.gxtb"), Project().string()}), 0) << output();
    ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
    ASSERT_EQ(Run({"check", "P"}), 0) << output();
  }

  fs::path Project() const { return Root() / "用户文件" / "P"; }
  std::string File(const std::string& name) const { return (Root() / name).string(); }

  std::vector<std::string> SummaryTables() const {
    platform::db::Connection summary;
    summary.open((Project() / "汇总库.DB").string(), platform::db::OpenMode::kReadOnly);
    return summary.table_names();
  }
  std::vector<std::string> AsideLeftovers() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(Project()))
      if (entry.path().filename().string().starts_with(".kdxml-")) names.push_back(entry.path().string());
    return names;
  }
};

// A recalculated six-unit project imported again from a four-unit file needs its recalculation as a
// fresh import does, which check and export say before anything else; its old project-level results
// are gone, and a recalculation makes it whole.
TEST_F(ReimportTest, AReimportedProjectNeedsItsRecalculationAsAFreshImportDoes) {
  ASSERT_EQ(Run({"import-headless", File("four.gxtb"), Project().string(), "--overwrite"}), 0) << output();
  const std::string needs_recalculation =
      "project P has not been recalculated by the host: run `kdxml --root";
  const std::vector<std::vector<std::string>> commands = {
      {"check", "P"},
      {"check", "P", "--json"},
      {"export", "P", File("p.gxtb"), "--kind", "control-price", "--continue"},
  };
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    EXPECT_EQ(Run(command), 1) << output();
    EXPECT_NE(output().find(needs_recalculation), std::string::npos) << output();
    // Said first, and no check runs on tables the recalculation has yet to write.
    EXPECT_EQ(output().find("打开库出错"), std::string::npos) << output();
  }
  EXPECT_FALSE(fs::exists(Root() / "p.gxtb"));
  EXPECT_EQ(SummaryTables(), std::vector<std::string>{"项目_工程汇总"});
  EXPECT_EQ(AsideLeftovers(), std::vector<std::string>{});

  ASSERT_EQ(Run({"host-recalc", "P"}), 0) << output();
  EXPECT_NE(output().find("recalculated 4 units"), std::string::npos) << output();
  EXPECT_EQ(Run({"check", "P"}), 0) << output();
}

// A summary that is no database is replaced as the re-import replaces the rest of the project.
TEST_F(ReimportTest, ASummaryThatIsNoDatabaseIsReplaced) {
  std::string garbage;
  for (int i = 0; i < 1000; ++i) garbage += "garbage";
  fixtures::WriteFile(Project() / "汇总库.DB", garbage);
  fixtures::WriteFile(Project() / "汇总库.DB-journal", garbage);
  ASSERT_EQ(Run({"import-headless", File("four.gxtb"), Project().string(), "--overwrite"}), 0) << output();
  EXPECT_EQ(output().find("建表错误"), std::string::npos) << output();
  EXPECT_FALSE(fs::exists(Project() / "汇总库.DB-journal"));
  EXPECT_EQ(SummaryTables(), std::vector<std::string>{"项目_工程汇总"});
  EXPECT_EQ(Run({"project-summary", "P"}), 0) << output();
}

// An import refused before its first write (a file that is no exchange file) leaves the old project
// as it was, recalculated and unmarked.
TEST_F(ReimportTest, AReimportRefusedBeforeItsFirstWriteLeavesTheProjectWhole) {
  fixtures::WriteFile(Root() / "broken.gxtb", "<not an exchange file");
  const e2e::Listing before = e2e::ListingOf(Project());
  EXPECT_EQ(Run({"import-headless", File("broken.gxtb"), Project().string(), "--overwrite"}), 1) << output();
  EXPECT_EQ(e2e::ChangedEntries(before, e2e::ListingOf(Project())), std::vector<std::string>{});
  EXPECT_EQ(Run({"check", "P"}), 0) << output();
}

// A hot journal of another user beside a database of the recalculated project, which check
// refuses by name: the re-import refuses it first, naming it, and the project stays byte for byte as it
// was, recalculated and unmarked; without the journal it is read whole.
TEST_F(ReimportTest, AJournalTheProjectMayNotUseRefusesTheReimportBeforeItsFirstChange) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's journal";
  const struct {
    const char* name;
    fs::path database;
    std::string table, column;
    std::string which;
  } places[] = {
      {"beside the work database", Project() / "工程库.DB", "工程项目", "工程名称",
       "the database " + (Project() / "工程库.DB").string() + " of project P"},
      {"beside the summary", Project() / "汇总库.DB", "项目_工程项目", "工程名称",
       "the summary of project P"},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.name);
    const fs::path journal = place.database.string() + "-journal";
    fixtures::PlantHotJournal(place.database, place.table, place.column, "他人的名称", kPlanter);
    const std::map<std::string, std::string> before = e2e::Snapshot(Project());
    EXPECT_EQ(Run({"import-headless", File("four.gxtb"), Project().string(), "--overwrite"}), 1) << output();
    EXPECT_NE(output().find("kdxml: " + place.which + " cannot be read: the journal " + journal.string() +
                            " is not used: it is another user's (owner " + std::to_string(kPlanter) + ")"),
              std::string::npos)
        << output();
    EXPECT_EQ(output().find("导入出错"), std::string::npos) << output();
    EXPECT_TRUE(e2e::Snapshot(Project()) == before);
    fs::remove(journal);
    EXPECT_EQ(Run({"check", "P"}), 0) << output();
  }
}

// A re-import stopped part-way (SIGINT at a commit of the import) says that the folder holds the import
// as far as it got, marked unfinished, and how to import it again; that command completes it.
TEST_F(ReimportTest, AStoppedReimportSaysWhatTheFolderNowHolds) {
  fixtures::KdxmlIo io;
  io.output = Root().parent_path() / "stopped.txt";
  io.environment = {{"KDXML_CRASH_AFTER", "4"}, {"KDXML_KILL_SIGNAL", "INT"}};
  EXPECT_EQ(fixtures::RunKdxml({"--root", Root().string(), "import-headless", File("four.gxtb"),
                                Project().string(), "--overwrite"},
                               io),
            1);
  const std::string stopped = fixtures::ReadFile(io.output);
  const std::string again =
      "kdxml --root " + Root().string() + " import-headless " + File("four.gxtb") + " " + Project().string();
  EXPECT_NE(stopped.find("kdxml: the import did not end: " + Project().string() +
                         " now holds the import as far as it got, in place of the project it replaced, is "
                         "marked unfinished and must be imported again: " +
                         again + "\n"),
            std::string::npos)
      << stopped;
  EXPECT_TRUE(HalfBuiltProjectMessage(Project().string()).has_value());
  EXPECT_EQ(AsideLeftovers(), std::vector<std::string>{});
  EXPECT_EQ(Run({"check", "P"}), 1) << output();

  ASSERT_EQ(Run({"import-headless", File("four.gxtb"), Project().string()}), 0) << output();
  EXPECT_FALSE(HalfBuiltProjectMessage(Project().string()).has_value());
  EXPECT_EQ(Run({"check", "P"}), 1) << output();
  EXPECT_NE(output().find("has not been recalculated"), std::string::npos) << output();
}

}  // namespace
