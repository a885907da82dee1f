// What the conversion's upgrade judges before its first change, on what that change will touch: a
// journal of another user's beside a database of the project (which its copy would take in as this
// user's own, and roll into the upgraded project), the folder a link in the projects folder leads to
// (which the upgrade replaces), and the units the project's records list. Each refuses the upgrade by
// name before anything is copied, naming what it met, and `--all` passes the project over and goes on.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "fixtures/hot_journal.h"
#include "platform/shared_folders/change_rights.h"

namespace {

namespace fs = std::filesystem;
using e2e::Snapshot;

// Another member, who owns the project behind the administrator's link: known by number only.
constexpr unsigned kMember = 4100;

std::vector<std::string> Command(std::vector<std::string> head, const std::vector<std::string>& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

const std::vector<std::string> kTo16 = {"--host-version", "16", "--rule", "国标"};

class ConvertFirstChangeTest : public e2e::ProgramFolderUsersTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }

  // An old project (V2010) of two units at `folder`.
  void MakeOldProject(const fs::path& folder) {
    ASSERT_EQ(Run({"make-project", folder.string(), "--version", "V2010", "--units", "2", "--items", "3"}), 0)
        << output_;
  }

  // Every entry of `tree` given to `user`, each folder open to all (777) and each file writable by all.
  static void GiveOpenTree(const fs::path& tree, unsigned user) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
      ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
      fs::permissions(entry.path(), static_cast<fs::perms>(entry.is_directory() ? 0777 : 0666));
    }
    ASSERT_EQ(::chown(tree.c_str(), user, user), 0);
    fs::permissions(tree, static_cast<fs::perms>(0777));
  }

  bool HasWorkFolders(const fs::path& folder) const {
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      if (entry.path().filename().string().starts_with(".kdxml-")) return true;
    return false;
  }
};

// A hot journal of another user (nobody), whose pages hold other item names, beside a unit's database
// and beside the project's own, or where the old project lacks the database (its summary, a unit's work
// database: a copy would take the journal in as this user's own, and a database made at its name later,
// host-recalc's summary, would have it rolled in): the upgrade for a V16 host by name, --all, a V17
// host's stamp-only upgrade, host-recalc and project-summary each refuse the project naming the journal,
// and the project stays byte for byte as it was: nothing taken in, made beside it or rolled in.
TEST_F(ConvertFirstChangeTest, AnotherUsersHotJournalRefusesEveryUpgradeBeforeAnyChange) {
  const fs::path project = Projects() / "JV";
  const struct {
    const char* name;
    fs::path database;
    std::string table, column;
    bool missing;  // the database taken away, the journal left
  } places[] = {
      {"beside a unit's database", project / "11" / "工程库.DB", "清单表", "名称", false},
      {"beside the project's database", project / "工程库.DB", "工程项目", "工程名称", false},
      {"beside a missing summary", project / "汇总库.DB", "项目_工程项目", "工程名称", true},
      {"beside a unit's missing work database", project / "11" / "工程库.DB", "清单表", "名称", true},
  };
  const struct {
    const char* name;
    std::vector<std::string> command;
  } commands[] = {
      {"by name", Command({"convert", "upgrade", "JV"}, kTo16)},
      {"--all", Command({"convert", "upgrade", "--all"}, kTo16)},
      {"stamp-only", {"convert", "upgrade", "JV", "--host-version", "17"}},
      {"host-recalc", {"host-recalc", "JV"}},
      {"project-summary", {"project-summary", "JV"}},
  };
  for (const auto& place : places) {
    fs::remove_all(project);
    MakeOldProject(project);
    // The listing every upgrade starts with writes the project's number into it: done before the snapshot.
    ASSERT_EQ(OnRoot({"convert", "list", "--host-version", "16"}), 0) << output_;
    fixtures::PlantHotJournal(place.database, place.table, place.column, "他人的名称", kOtherUser);
    if (place.missing) fs::remove(place.database);
    const std::string journal = place.database.string() + "-journal";
    const std::map<std::string, std::string> before = Snapshot(project);
    for (const auto& command : commands) {
      SCOPED_TRACE(std::string(command.name) + ", " + place.name);
      EXPECT_EQ(OnRoot(command.command), 1) << output_;
      EXPECT_NE(output_.find("the journal " + journal + " is not used: it is another user's (owner "),
                std::string::npos)
          << output_;
      EXPECT_EQ(output_.find("upgraded 1 project"), std::string::npos) << output_;
      EXPECT_TRUE(Snapshot(project) == before);
      EXPECT_FALSE(HasWorkFolders(Projects()));
    }
  }
}

// The administrator's link LR in 用户文件 leads to member B's project BP in a folder with the sticky bit,
// where only B may replace BP, though its files are open to all. A's upgrade of LR is refused before
// anything is copied, naming BP and its owner; --all passes LR over, naming it and its owner, and
// upgrades A's own project.
TEST_F(ConvertFirstChangeTest, AProjectBehindALinkIntoAFolderOnlyItsOwnerMayReplaceIsRefusedBeforeTheCopy) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  const fs::path sticky = scratch_.path() / "sticky";
  fs::create_directory(sticky);
  fs::permissions(sticky, static_cast<fs::perms>(01777));
  MakeOldProject(sticky / "BP");
  GiveOpenTree(sticky / "BP", kMember);
  fs::create_directory_symlink(sticky / "BP", Projects() / "LR");
  MakeOldProject(Projects() / "OLDA");
  GiveOpenTree(Projects() / "OLDA", kOtherUser);
  ASSERT_EQ(RunAsOtherUser({"convert", "list", "--host-version", "16"}), 0) << output_;
  const std::map<std::string, std::string> before = Snapshot(sticky);
  const std::string member = std::to_string(kMember);

  EXPECT_EQ(RunAsOtherUser(Command({"convert", "upgrade", "LR"}, kTo16)), 1) << output_;
  EXPECT_NE(output_.find("kdxml: this user may not write project BP (owner " + member + "): may not replace " +
                         (sticky / "BP").string() + " (owner " + member + ")"),
            std::string::npos)
      << output_;
  EXPECT_EQ(output_.find("无法用新工程替换"), std::string::npos) << output_;
  EXPECT_TRUE(Snapshot(sticky) == before);

  EXPECT_EQ(RunAsOtherUser(Command({"convert", "upgrade", "--all"}, kTo16)), 1) << output_;
  const std::size_t upgraded = output_.find("upgraded 1 project in ");
  ASSERT_NE(upgraded, std::string::npos) << output_;
  const std::string line = output_.substr(upgraded, output_.find('\n', upgraded) - upgraded);
  EXPECT_NE(line.find(": OLDA; passed over"), std::string::npos) << output_;
  EXPECT_NE(line.find("LR (owner " + member + ")"), std::string::npos) << output_;
  EXPECT_NE(fixtures::ReadFile(Projects() / "OLDA" / "11" / "000.GC").find("=V16"), std::string::npos);
  EXPECT_TRUE(Snapshot(sticky) == before);
}

// A unit the project's records list whose folder is gone (a member removed it): the upgrade by name is
// refused naming the unit, --all passes the project over naming it, and the project stays as it was.
TEST_F(ConvertFirstChangeTest, AListedUnitWhoseFolderIsMissingRefusesTheUpgrade) {
  const fs::path project = Projects() / "UB2";
  MakeOldProject(project);
  ASSERT_EQ(OnRoot({"convert", "list", "--host-version", "16"}), 0) << output_;
  fs::remove_all(project / "11");
  const std::map<std::string, std::string> before = Snapshot(project);
  for (const std::vector<std::string>& head :
       {std::vector<std::string>{"convert", "upgrade", "UB2"}, {"convert", "upgrade", "--all"}}) {
    SCOPED_TRACE(head.back());
    EXPECT_EQ(OnRoot(Command(head, kTo16)), 1) << output_;
    EXPECT_NE(output_.find("project UB2 lacks its unit 11, which its records list: " + (project / "11").string() +
                           " is missing"),
              std::string::npos)
        << output_;
    EXPECT_TRUE(Snapshot(project) == before);
  }
}

// --all as user A over A's own projects: OG, where member B put a folder of B's own (755) at unit 11,
// and R077, where a unit's database is B's, mode 600, are each passed over with their own reason (never
// "OG (owner A)"), and the walk goes on to upgrade OLDA; neither project changes.
TEST_F(ConvertFirstChangeTest, AllPassesOverEachOfTheUsersOwnProjectsItCannotUpgradeWithItsReason) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  for (const char* name : {"OG", "R077", "OLDA"}) {
    MakeOldProject(Projects() / name);
    GiveOpenTree(Projects() / name, kOtherUser);
  }
  // B's copy of unit 11 in its place, and B's database in R077's unit 11.
  const fs::path foreign = Projects() / "OG" / "11", unreadable = Projects() / "R077" / "11" / "工程库.DB";
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(foreign)) {
    ASSERT_EQ(::chown(entry.path().c_str(), kMember, kMember), 0);
    fs::permissions(entry.path(), static_cast<fs::perms>(entry.is_directory() ? 0755 : 0644));
  }
  ASSERT_EQ(::chown(foreign.c_str(), kMember, kMember), 0);
  fs::permissions(foreign, static_cast<fs::perms>(0755));
  ASSERT_EQ(::chown(unreadable.c_str(), kMember, kMember), 0);
  fs::permissions(unreadable, static_cast<fs::perms>(0600));
  ASSERT_EQ(RunAsOtherUser({"convert", "list", "--host-version", "16"}), 0) << output_;
  const std::map<std::string, std::string> og = Snapshot(Projects() / "OG"), r077 = Snapshot(Projects() / "R077");
  const std::string a = platform::UserName(kOtherUser), b = std::to_string(kMember);

  EXPECT_EQ(RunAsOtherUser(Command({"convert", "upgrade", "--all"}, kTo16)), 1) << output_;
  const std::size_t upgraded = output_.find("upgraded 1 project in ");
  ASSERT_NE(upgraded, std::string::npos) << output_;
  const std::string line = output_.substr(upgraded, output_.find('\n', upgraded) - upgraded);
  EXPECT_NE(line.find(": OLDA; passed over"), std::string::npos) << output_;
  EXPECT_NE(line.find("OG (单位工程 11 ("), std::string::npos) << output_;
  EXPECT_NE(line.find(foreign.string() + " is a folder of user " + b + ", put in the place of the unit's own"),
            std::string::npos)
      << output_;
  EXPECT_NE(line.find("R077 (the database " + unreadable.string() + " of project R077 cannot be read: " +
                      unreadable.string() + " (owner " + b + ", mode 0600): 没有访问权限; this user may not read " +
                      unreadable.string() + " (owner " + b + "): its owner " + b),
            std::string::npos)
      << output_;
  EXPECT_EQ(line.find("OG (owner"), std::string::npos) << output_;
  EXPECT_EQ(output_.find("stopped"), std::string::npos) << output_;
  EXPECT_NE(fixtures::ReadFile(Projects() / "OLDA" / "11" / "000.GC").find("=V16"), std::string::npos);
  EXPECT_TRUE(Snapshot(Projects() / "OG") == og);
  EXPECT_TRUE(Snapshot(Projects() / "R077") == r077);
}

}  // namespace
