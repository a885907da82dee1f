// A journal beside a database that a command does not use is named with why, by every command that
// meets it: another user's file, something that is no file, a file that is no journal. check and
// export say it of the project's summary before anything else (never that the project was not
// recalculated), browse of its staging database. The browse row runs as another user (nobody, through
// setpriv) and is passed over, with its reason printed, where that cannot be.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;

// A user other than the test's and the browsing one, who put the journal there.
constexpr unsigned kPlanter = 4100;

class UnusedJournalTest : public e2e::ProgramFolderUsersTest {
 protected:
  fs::path Project() const { return Root() / "用户文件" / "X4"; }
  fs::path SummaryJournal() const { return Project() / "汇总库.DB-journal"; }
};

TEST_F(UnusedJournalTest, EveryCommandNamesTheJournalItDoesNotUseAndWhy) {
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
  ASSERT_EQ(OnRoot({"host-recalc", "X4"}), 0) << output_;
  const std::string noise(4096, 'x');
  const auto noise_of_this_user = [&] { fixtures::WriteFile(SummaryJournal(), noise); };
  const auto noise_of_another_user = [&] {
    fixtures::WriteFile(SummaryJournal(), noise);
    ASSERT_EQ(::chown(SummaryJournal().c_str(), kPlanter, kPlanter), 0);
  };
  const std::string summary_not_read =
      "kdxml: the summary of project X4 cannot be read: the journal " + SummaryJournal().string() + " is not used: ";
  const std::string export_x4 = File("x4.gxtb");

  struct Case {
    const char* name;
    std::function<void()> plant;
    std::vector<std::string> command;
    std::string said;
  };
  const Case cases[] = {
      {"check, a journal that is none", noise_of_this_user, {"check", "X4"}, summary_not_read + "it is not a journal"},
      {"export, a journal that is none", noise_of_this_user,
       {"export", "X4", export_x4, "--kind", "control-price", "--continue"}, summary_not_read + "it is not a journal"},
      {"check, another user's journal", noise_of_another_user, {"check", "X4"},
       summary_not_read + "it is another user's (owner " + std::to_string(kPlanter) + ")"},
      {"export, another user's journal", noise_of_another_user,
       {"export", "X4", export_x4, "--kind", "control-price", "--continue"},
       summary_not_read + "it is another user's (owner " + std::to_string(kPlanter) + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.plant();
    EXPECT_EQ(OnRoot(c.command), 1) << output_;
    // Said first, and nothing read or written past it.
    EXPECT_TRUE(output_.starts_with(c.said)) << output_;
    EXPECT_EQ(output_.find("has not been recalculated"), std::string::npos) << output_;
    EXPECT_EQ(output_.find("打开库出错"), std::string::npos) << output_;
    EXPECT_FALSE(fs::exists(export_x4));
    EXPECT_EQ(fixtures::ReadFile(SummaryJournal()), noise);
    fs::remove(SummaryJournal());
  }
  // Without it the project is read whole.
  EXPECT_EQ(OnRoot({"check", "X4"}), 0) << output_;

  // browse: a folder of another user's at the journal's name in the staging folder, which the browsing
  // user cannot empty.
  if (!CanRunAsOtherUser()) {
    std::cout << "browse passed over: needs root and setpriv to run a command as another user\n";
    return;
  }
  ShareProgramFolder();
  ASSERT_EQ(RunAsOtherUser({"browse", File("c.gxtb")}), 0) << output_;
  const std::string staging = "staging: ";
  const std::size_t at = output_.find(staging);
  ASSERT_NE(at, std::string::npos) << output_;
  const fs::path staging_db = output_.substr(at + staging.size(), output_.find('\n', at) - at - staging.size());
  const fs::path journal = staging_db.string() + "-journal";
  fs::create_directory(journal);
  fixtures::WriteFile(journal / "x", "x");
  for (const fs::path& path : {journal, journal / "x"}) ASSERT_EQ(::chown(path.c_str(), kPlanter, kPlanter), 0);
  EXPECT_EQ(RunAsOtherUser({"browse", File("c.gxtb")}), 1) << output_;
  EXPECT_NE(
      output_.find("汇总库打开失败，请尝试重新计算！（the journal " + journal.string() +
                   " is not used: it is no file (a folder of user " + std::to_string(kPlanter) + "); user " +
                   std::to_string(kPlanter) + " (its owner) or the administrator may remove it）"),
      std::string::npos)
      << output_;
}

// A journal in a plain folder of the project that its tree does not list (a user's backup/ with a copy of
// a unit) is no unit's: check, export, project-summary, host-recalc and the upgrade each do as without
// it (the upgrade, which upgrades every folder holding a 000.GC, reads no summary there), and leave it
// as it is; one beside what the upgrade reads there is named by it. Another user's journal there is never
// taken in as this user's by a command that copies the folder: the upgrade and pack-project refuse it,
// naming it, as in a unit.
TEST_F(UnusedJournalTest, AJournalInAFolderTheTreeDoesNotListStopsNoCommand) {
  ASSERT_EQ(OnRoot({"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
  ASSERT_EQ(OnRoot({"host-recalc", "X4"}), 0) << output_;
  // A copy of the first unit in backup/, with a journal beside its summary that is none.
  const fs::path backup = Project() / "backup";
  ASSERT_EQ(CopyKeepingOwners(UnitFoldersOf(Project()).front(), backup), 0);
  const fs::path journal = backup / "汇总库.DB-journal";
  const std::string noise(4096, 'x');

  const std::vector<std::vector<std::string>> readers = {
      {"check", "X4"},
      {"export", "X4", File("x4.gxtb"), "--kind", "control-price", "--continue", "--overwrite"},
      {"project-summary", "X4"}};
  for (const std::vector<std::string>& command : readers) {
    SCOPED_TRACE(command.front());
    fs::remove(journal);
    ASSERT_EQ(OnRoot(command), 0) << output_;
    const std::string without = output_;
    fixtures::WriteFile(journal, noise);
    EXPECT_EQ(OnRoot(command), 0) << output_;
    EXPECT_EQ(output_, without);
  }
  // The writers do their work.
  EXPECT_EQ(OnRoot({"host-recalc", "X4"}), 0) << output_;
  EXPECT_NE(output_.find("recalculated"), std::string::npos) << output_;
  EXPECT_EQ(OnRoot({"convert", "upgrade", "X4", "--host-version", "16", "--rule", "国标"}), 0) << output_;
  EXPECT_NE(output_.find("upgraded 1 project"), std::string::npos) << output_;
  EXPECT_EQ(fixtures::ReadFile(journal), noise);

  // One beside the work database there, which the upgrade upgrades as a unit's: the upgrade names it
  // before anything is copied, the readers pass it by.
  const fs::path work_journal = backup / "工程库.DB-journal";
  fixtures::WriteFile(work_journal, noise);
  EXPECT_EQ(OnRoot({"check", "X4"}), 0) << output_;
  EXPECT_EQ(OnRoot({"convert", "upgrade", "X4", "--host-version", "17", "--rule", "国标"}), 1) << output_;
  EXPECT_NE(output_.find("the journal " + work_journal.string() + " is not used: it is not a journal"),
            std::string::npos)
      << output_;
  EXPECT_EQ(fixtures::ReadFile(work_journal), noise);
  fs::remove(work_journal);

  // Another user's journal there: the readers as before, the copies refused naming it.
  ASSERT_EQ(::chown(journal.c_str(), kPlanter, kPlanter), 0);
  EXPECT_EQ(OnRoot({"check", "X4"}), 0) << output_;
  const std::string not_used = "the journal " + journal.string() + " is not used: it is another user's (owner " +
                               std::to_string(kPlanter) + ")";
  EXPECT_EQ(OnRoot({"pack-project", "X4", File("x4.V17")}), 1) << output_;
  EXPECT_NE(output_.find(not_used), std::string::npos) << output_;
  EXPECT_FALSE(fs::exists(File("x4.V17")));
  EXPECT_EQ(OnRoot({"convert", "upgrade", "X4", "--host-version", "16", "--rule", "国标"}), 1) << output_;
  EXPECT_NE(output_.find(not_used), std::string::npos) << output_;
  EXPECT_EQ(fixtures::ReadFile(journal), noise);
}

}  // namespace
