// The conversion's listing and upgrade among the links a team keeps in its projects folder and its
// projects. Another member's link in 用户文件 (to a folder every user may read, and into a folder only
// its owner may enter) is named on the line of what was not listed or passed over while everything else
// is listed or upgraded; another user's link at a unit folder refuses the upgrade of the project before
// its first change; and a unit the user keeps through the user's own link is upgraded with the rest of
// the project in one step, so that a kill at any step leaves every unit as before or every one upgraded.
// The tests of two users run as root and are skipped where a command cannot run as another user.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"

namespace {

namespace fs = std::filesystem;
using e2e::Snapshot;

// The other member of the team, who keeps the links: a user the system knows by number only.
constexpr unsigned kMember = 4100;

const std::vector<std::string> kUpgradeTo16 = {"--host-version", "16", "--rule", "国标"};

class ConvertLinksTest : public e2e::ProgramFolderUsersTest {
 protected:
  fs::path Projects() const { return Root() / "用户文件"; }

  // An old project (V2010) of two units at `folder`, given to `user`.
  void MakeOldProject(const fs::path& folder, unsigned user) {
    ASSERT_EQ(Run({"make-project", folder.string(), "--version", "V2010", "--units", "2", "--items", "3"}), 0)
        << output_;
    GiveTree(folder, user);
  }

  static void GiveTree(const fs::path& tree, unsigned user) {
    ASSERT_EQ(::lchown(tree.c_str(), user, user), 0) << tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree))
      ASSERT_EQ(::lchown(entry.path().c_str(), user, user), 0) << entry.path();
  }

  // The link `at` to `to`, owned by `user`.
  static void LinkOf(unsigned user, const fs::path& at, const fs::path& to) {
    fs::create_directory_symlink(to, at);
    ASSERT_EQ(::lchown(at.c_str(), user, user), 0) << at;
  }

  static bool Upgraded(const fs::path& ini) {
    return fixtures::ReadFile(ini).find("=V16") != std::string::npos;
  }
};

// B's listing and upgrades with A's links in 用户文件: LS to a project in a folder every user may read,
// LA to one in A's own private folder; and LR, the program folder owner's link (which B follows) into
// A's private folder, where B may not enter.
TEST_F(ConvertLinksTest, AnotherMembersLinkInTheProjectsFolderIsNamedAndTheRestListedAndUpgraded) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  for (const char* own : {"OLDB", "OLDB2"}) MakeOldProject(Projects() / own, kOtherUser);
  const fs::path open_folder = scratch_.path() / "open", private_folder = scratch_.path() / "home-a";
  MakeOldProject(open_folder / "LSP", kMember);
  MakeOldProject(private_folder / "LAP", kMember);
  ASSERT_EQ(::chown(private_folder.c_str(), kMember, kMember), 0);
  fs::permissions(private_folder, static_cast<fs::perms>(0700));
  LinkOf(kMember, Projects() / "LS", open_folder / "LSP");
  LinkOf(kMember, Projects() / "LA", private_folder / "LAP");
  LinkOf(::geteuid(), Projects() / "LR", private_folder / "LAP");
  const std::map<std::string, std::string> linked = Snapshot(open_folder / "LSP");
  const std::string member = std::to_string(kMember);
  const std::string ls = "LS (a link of user " + member + " (to " + (open_folder / "LSP").string() + ")";
  const std::string la = "LA (a link of user " + member;
  const std::string lr = "LR (a link of user root into a folder this user may not enter)";

  EXPECT_EQ(RunAsOtherUser({"convert", "list", "--host-version", "16"}), 1) << output_;
  EXPECT_NE(output_.find(" OLDB "), std::string::npos) << output_;
  EXPECT_NE(output_.find(" OLDB2 "), std::string::npos) << output_;
  const std::size_t note = output_.find("kdxml: not listed, this user may not read them: ");
  ASSERT_NE(note, std::string::npos) << output_;
  const std::string note_line = output_.substr(note, output_.find('\n', note) - note);
  for (const std::string& named : {la, lr, ls}) EXPECT_NE(note_line.find(named), std::string::npos) << named;

  EXPECT_EQ(RunAsOtherUser({"convert", "list", "--json", "--host-version", "16"}), 1) << output_;
  EXPECT_NE(output_.find("\"工程号\":\"OLDB\""), std::string::npos) << output_;
  EXPECT_NE(output_.find("\"not_listed\":[\"" + la), std::string::npos) << output_;
  EXPECT_NE(output_.find(lr), std::string::npos) << output_;
  EXPECT_NE(output_.find(ls), std::string::npos) << output_;

  std::vector<std::string> by_name = {"convert", "upgrade", "OLDB"};
  by_name.insert(by_name.end(), kUpgradeTo16.begin(), kUpgradeTo16.end());
  EXPECT_EQ(RunAsOtherUser(by_name), 0) << output_;
  EXPECT_TRUE(Upgraded(Projects() / "OLDB" / "11" / "000.GC")) << output_;

  std::vector<std::string> all = {"convert", "upgrade", "--all"};
  all.insert(all.end(), kUpgradeTo16.begin(), kUpgradeTo16.end());
  EXPECT_EQ(RunAsOtherUser(all), 1) << output_;
  const std::size_t upgraded = output_.find("upgraded 1 project in ");
  ASSERT_NE(upgraded, std::string::npos) << output_;
  const std::string upgraded_line = output_.substr(upgraded, output_.find('\n', upgraded) - upgraded);
  for (const std::string& named : {std::string(": OLDB2"), std::string("passed over"), la, lr, ls})
    EXPECT_NE(upgraded_line.find(named), std::string::npos) << named << "\n" << output_;
  // Named once: on that line alone.
  for (const std::string& named : {std::string("passed over"), la, lr, ls})
    EXPECT_EQ(output_.find(named), output_.rfind(named)) << named << "\n" << output_;
  EXPECT_TRUE(Upgraded(Projects() / "OLDB2" / "12" / "000.GC")) << output_;
  EXPECT_TRUE(Snapshot(open_folder / "LSP") == linked);
}

// A's project P whose unit 11 is B's link to B's folder, which A may write: A's upgrade by name is
// refused naming the link before it changes anything, --all passes P over naming it, and the link stays
// B's, B's folder as it was.
TEST_F(ConvertLinksTest, AnotherUsersLinkAtAUnitRefusesTheUpgradeBeforeAnyChange) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  MakeOldProject(Projects() / "P", kOtherUser);
  const fs::path theirs = scratch_.path() / "b-units" / "11";
  fs::create_directories(theirs.parent_path());
  fs::rename(Projects() / "P" / "11", theirs);
  GiveTree(theirs, kMember);
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(theirs.parent_path()))
    if (!entry.is_symlink())
      fs::permissions(entry.path(), static_cast<fs::perms>(entry.is_directory() ? 0777 : 0666));
  fs::permissions(theirs, static_cast<fs::perms>(0777));
  LinkOf(kMember, Projects() / "P" / "11", theirs);
  // The listing every upgrade starts with writes the project's number into it: done before the snapshot.
  ASSERT_EQ(RunAsOtherUser({"convert", "list", "--host-version", "16"}), 0) << output_;
  const std::map<std::string, std::string> project = Snapshot(Projects() / "P");
  const std::map<std::string, std::string> units = Snapshot(theirs.parent_path());
  const std::string link_named =
      (Projects() / "P" / "11").string() + " is a link of user " + std::to_string(kMember);

  for (const std::vector<std::string>& head :
       {std::vector<std::string>{"convert", "upgrade", "P"}, {"convert", "upgrade", "--all"}}) {
    std::vector<std::string> command = head;
    command.insert(command.end(), kUpgradeTo16.begin(), kUpgradeTo16.end());
    SCOPED_TRACE(head[2]);
    EXPECT_EQ(RunAsOtherUser(command), 1) << output_;
    EXPECT_NE(output_.find(link_named), std::string::npos) << output_;
    if (head[2] == "P")
      EXPECT_NE(output_.find("kdxml: project P (owner "), std::string::npos) << output_;
    EXPECT_TRUE(Snapshot(Projects() / "P") == project);
    EXPECT_TRUE(Snapshot(theirs.parent_path()) == units);
    struct stat link {};
    ASSERT_EQ(::lstat((Projects() / "P" / "11").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    EXPECT_EQ(link.st_uid, kMember);
  }
}

// The user's project P keeps unit 11 through the user's own link. The upgrade is killed (SIGKILL, and
// Ctrl-C's SIGINT) at each of its steps: every unit is as before or every unit upgraded, the unit the
// link leads to as before. Run whole, it leaves P holding unit 11 as a folder of its own, upgraded.
TEST_F(ConvertLinksTest, AnUpgradeKilledAtAnyStepLeavesEveryUnitAsBeforeOrEveryOneUpgraded) {
  MakeOldProject(Projects() / "P", ::geteuid());
  const fs::path kept = scratch_.path() / "kept" / "11";
  fs::create_directories(kept.parent_path());
  fs::rename(Projects() / "P" / "11", kept);
  fs::create_directory_symlink(kept, Projects() / "P" / "11");
  const std::map<std::string, std::string> kept_before = Snapshot(kept);
  std::vector<std::string> upgrade = {"convert", "upgrade", "P"};
  upgrade.insert(upgrade.end(), kUpgradeTo16.begin(), kUpgradeTo16.end());

  const fs::path count_file = scratch_.path() / "points.txt";
  fixtures::KdxmlIo counting;
  counting.environment = {{"KDXML_CRASH_COUNT_FILE", count_file.string()}};
  // Counted on a copy of the project, which the counting run upgrades.
  fs::copy(Projects() / "P", Projects() / "C", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  ASSERT_EQ(OnRoot({"convert", "upgrade", "C", "--host-version", "16", "--rule", "国标"}, counting), 0)
      << output_;
  const int points = std::stoi(fixtures::ReadFile(count_file));
  ASSERT_GT(points, 2);
  fs::remove_all(Projects() / "C");

  bool whole = false;
  for (int point = 1; point <= points && !whole; ++point) {
    for (const char* signal : {"KILL", "INT"}) {
      SCOPED_TRACE("killed by SIG" + std::string(signal) + " at step " + std::to_string(point) + " of " +
                   std::to_string(points));
      fixtures::KdxmlIo killed;
      killed.environment = {{"KDXML_CRASH_AFTER", std::to_string(point)}, {"KDXML_KILL_SIGNAL", signal}};
      OnRoot(upgrade, killed);
      whole = Upgraded(Projects() / "P" / "000.GC");
      for (const char* unit : {"11", "12"})
        EXPECT_EQ(Upgraded(Projects() / "P" / unit / "000.GC"), whole) << unit << "\n" << output_;
      EXPECT_EQ(fs::is_symlink(Projects() / "P" / "11"), !whole);
      EXPECT_TRUE(Snapshot(kept) == kept_before);
      if (whole) break;
      EXPECT_EQ(output_.find("upgraded before it: "), std::string::npos) << output_;
    }
  }
  ASSERT_EQ(OnRoot(upgrade), 0) << output_;
  EXPECT_FALSE(fs::is_symlink(Projects() / "P" / "11"));
  for (const char* unit : {"11", "12"}) EXPECT_TRUE(Upgraded(Projects() / "P" / unit / "000.GC")) << unit;
  EXPECT_TRUE(Snapshot(kept) == kept_before);
}

// The user's project P keeps unit 11 through the user's own link. The upgrade takes the unit in as a
// folder of its own and says so, naming the unit and the folder the link led to, which stays old.
TEST_F(ConvertLinksTest, AnUpgradeThatTakesALinkedUnitInNamesTheUnitAndTheFolderThatStaysOld) {
  MakeOldProject(Projects() / "P", ::geteuid());
  const fs::path kept = scratch_.path() / "kept" / "11";
  fs::create_directories(kept.parent_path());
  fs::rename(Projects() / "P" / "11", kept);
  fs::create_directory_symlink(kept, Projects() / "P" / "11");
  std::vector<std::string> upgrade = {"convert", "upgrade", "P"};
  upgrade.insert(upgrade.end(), kUpgradeTo16.begin(), kUpgradeTo16.end());
  ASSERT_EQ(OnRoot(upgrade), 0) << output_;
  EXPECT_NE(output_.find("project P: its unit 11 was a link to " + kept.string() +
                         " and is now a folder of the project's own, upgraded with it; " + kept.string() +
                         " stays as it was, not upgraded"),
            std::string::npos)
      << output_;
  EXPECT_FALSE(fs::is_symlink(Projects() / "P" / "11"));
  EXPECT_TRUE(Upgraded(Projects() / "P" / "11" / "000.GC"));
  EXPECT_FALSE(Upgraded(kept / "000.GC"));
}

// Every refusal of the conversion's commands reads as every other command's: "kdxml: " and what was met.
// Another user B's project R (which this user may read but not replace) and B's link L in 用户文件.
TEST_F(ConvertLinksTest, TheConversionsRefusalsStartWithTheProgramsName) {
  if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
  ShareProgramFolder();
  fs::permissions(Projects(), static_cast<fs::perms>(01777));
  MakeOldProject(Projects() / "R", kMember);
  ASSERT_EQ(Run({"make-project", File("R.V16"), "--version", "V16", "--units", "2", "--items", "3"}), 0)
      << output_;
  fs::permissions(File("R.V16"), static_cast<fs::perms>(0644));
  LinkOf(kMember, Projects() / "L", Projects() / "R");
  const std::string member = std::to_string(kMember);
  struct Refusal {
    const char* name;
    std::vector<std::string> command;
    std::string starts;
  };
  const std::vector<Refusal> refusals = {
      {"upgrade of another user's project",
       {"convert", "upgrade", "R", "--host-version", "16", "--rule", "国标"},
       "kdxml: this user may not write project R (owner " + member + ")"},
      {"import over another user's project",
       {"convert", "import", File("R.V16"), "--overwrite", "--host-version", "17", "--rule", "国标"},
       "kdxml: this user may not write project R (owner " + member + ")"},
      {"list through another user's link",
       {"convert", "list", "--folder", (Projects() / "L").string(), "--host-version", "16"},
       "kdxml: " + (Projects() / "L").string() + " is a link of user " + member},
  };
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.name);
    EXPECT_EQ(RunAsOtherUser(refusal.command), 1) << output_;
    EXPECT_NE(("\n" + output_).find("\n" + refusal.starts), std::string::npos) << output_;
  }
}

}  // namespace
