// A folder the users of a group may write never leads a command outside it. Two users of a program
// folder shared by one group as the README tells (2775, umask 002): A runs the commands on a project of
// A's, B plants, at a name a command reads or writes, a link to a private file or folder of A's (in A's
// home, 700, which B cannot enter), a FIFO or a folder. Each command is refused, exit status 1, naming
// that name, before any change; A's files keep their bytes and nothing of them gets into the project or
// an output; no command waits for ever. A's own link and root's are followed as before. B's loops that
// swap a link or a file in while A's commands run get nothing of A's written or read. The users are
// numeric ids that need no entry in /etc/passwd (setpriv); the test runs as root and is skipped where it
// cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_folders.h"
#include "e2e/program_folder_users.h"
#include "fixtures/db_test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr unsigned kUserA = 60001, kUserB = 60002, kGroup = 60010;
// Far more than any of these commands takes: one that runs longer waits for something that never comes.
constexpr unsigned kSecondsAllowed = 60;
// What A's private files hold, and what must never be found in the project or an output.
const std::string kPrivate = "A的私密内容-7f3c";

enum class Plant { kLinkToAs, kFifo, kFolder };

const char* NameOf(Plant plant) {
  return plant == Plant::kLinkToAs ? "a link of B's to A's private copy" : plant == Plant::kFifo ? "a FIFO" : "a folder of B's";
}

class OtherUsersLinksTest : public e2e::ProgramFolderUsersTest {
 protected:
  void SetUp() override {
    if (!CanRunAsOtherUser()) GTEST_SKIP() << "needs root and setpriv to run a command as another user";
    ProgramFolderUsersTest::SetUp();
    ShareProgramFolderWithGroup(kGroup);
    MakeOutOpenToAll();
    MakeHomeOf(kUserA);
    ASSERT_EQ(AsA({"import-headless", File("c.gxtb"), Project().string()}), 0) << output_;
    ASSERT_EQ(AsA({"host-recalc", "GP"}), 0) << output_;
    units_ = UnitFoldersOf(Project());
    ASSERT_GE(units_.size(), 2u);
    ASSERT_EQ(CopyKeepingOwners(Project(), Pristine()), 0);
  }

  // `kdxml --root H COMMAND...` as A, in the group under umask 002 (unless `io` says another), bounded.
  int AsA(const std::vector<std::string>& command, fixtures::KdxmlIo io = {}) {
    io.seconds_allowed = kSecondsAllowed;
    return AsGroupMember(kUserA, kGroup, command, io);
  }

  fs::path Projects() const { return Root() / "用户文件"; }
  fs::path Project() const { return Projects() / "GP"; }
  fs::path Pristine() const { return scratch_.path() / "GP.pristine"; }


  // A's private copy of what stands at `entry`, in A's home and marked as A's: a database gets a table of
  // its own, another file a section, a folder a file; an empty folder of A's where nothing stands.
  fs::path PrivateCopyOf(const fs::path& entry) {
    const fs::path copy = Home() / ("私有-" + entry.filename().string());
    fs::remove_all(copy);
    if (!fs::exists(entry)) {
      fs::create_directory(copy);
    } else if (fs::is_directory(entry)) {
      fs::copy(entry, copy, fs::copy_options::recursive);
      fixtures::WriteFile(copy / "私密.txt", kPrivate);
    } else if (entry.extension() == ".DB" || entry.extension() == ".db") {
      fs::copy_file(entry, copy);
      EXPECT_EQ(dbtest::Sql(copy.string(), "CREATE TABLE 私密(内容); INSERT INTO 私密 VALUES('" + kPrivate + "')"), "");
    } else {
      fixtures::WriteFile(copy, fixtures::ReadFile(entry) + "\r\n[私密]\r\n内容=" + kPrivate + "\r\n");
    }
    EXPECT_EQ(std::system(("chown -R " + std::to_string(kUserA) + ":" + std::to_string(kUserA) + " '" +
                           copy.string() + "'").c_str()),
              0);
    return copy;
  }

  // What B puts at `entry` in place of what stands there.
  static void PlantAsB(const fs::path& entry, Plant plant, const fs::path& private_copy) {
    fs::remove_all(entry);
    if (plant == Plant::kLinkToAs) fs::create_symlink(private_copy, entry);
    if (plant == Plant::kFifo) ASSERT_EQ(::mkfifo(entry.c_str(), 0666), 0) << entry;
    if (plant == Plant::kFolder) {
      fs::create_directory(entry);
      fs::permissions(entry, static_cast<fs::perms>(02775));
    }
    ASSERT_EQ(::lchown(entry.c_str(), kUserB, kGroup), 0) << entry;
  }

  // The files, under each folder, whose bytes hold something of A's private files: of its snapshot in
  // `taken` where one was taken, else of one taken now.
  static std::vector<std::string> HoldingAsPrivate(
      const std::vector<fs::path>& folders, const std::map<fs::path, std::map<std::string, std::string>>& taken = {}) {
    std::vector<std::string> found;
    for (const fs::path& folder : folders) {
      const auto snapshot = taken.find(folder);
      for (const auto& [name, entry] : snapshot != taken.end() ? snapshot->second : e2e::Snapshot(folder))
        if (entry.find(kPrivate) != std::string::npos) found.push_back((folder / name).string());
    }
    return found;
  }

  std::vector<fs::path> units_;
};

// Each name a command reads or writes, planted by B; each command that reads or writes it, run by A.
TEST_F(OtherUsersLinksTest, ANamePlantedByAnotherUserIsRefusedBeforeAnyChange) {
  ASSERT_EQ(AsA({"browse", File("b.gxtb")}), 0) << output_;
  const fs::path staging = StagingNamed().parent_path();
  ASSERT_FALSE(staging.empty()) << output_;
  const fs::path unit = units_.front();
  const std::vector<std::string> archive = {"project-archive", "GP", "--set", "施工单位=某公司"};
  const std::vector<std::string> recalc = {"host-recalc", "GP"};
  const std::vector<std::string> reimport = {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"};
  const std::vector<std::string> export_tender = {"export", "GP", (Out() / "e.gxzb").string(), "--kind", "tender",
                                                  "--continue"};
  const std::vector<std::string> check = {"check", "GP"};
  const std::vector<std::string> import_new = {"import-headless", File("c.gxtb"), (Projects() / "NEW").string()};
  const std::vector<std::string> browse = {"browse", File("b.gxtb")};
  const std::vector<Plant> every_plant = {Plant::kLinkToAs, Plant::kFifo, Plant::kFolder};
  struct Case {
    std::string name;
    fs::path entry;
    fs::path folder;  // the folder that stays byte for byte as it was
    std::vector<Plant> plants;
    std::vector<std::vector<std::string>> commands;
  };
  const Case cases[] = {
      {"the project's 000.GC", Project() / "000.GC", Projects(), every_plant, {archive, reimport, export_tender}},
      {"a unit's 000.GC", unit / "000.GC", Projects(), every_plant, {recalc, reimport, export_tender}},
      {"the project's 汇总库.DB", Project() / "汇总库.DB", Projects(), every_plant,
       {recalc, reimport, export_tender, check}},
      {"a unit's 汇总库.DB", unit / "汇总库.DB", Projects(), every_plant, {recalc, export_tender}},
      {"the project's 工程库.DB", Project() / "工程库.DB", Projects(), every_plant, {recalc, reimport}},
      {"a unit's 工程库.DB", unit / "工程库.DB", Projects(), every_plant, {recalc, reimport, export_tender, check}},
      {"a unit folder", unit, Projects(), {Plant::kLinkToAs, Plant::kFifo}, {recalc, reimport, export_tender, check}},
      {"a unit's GxZb.Gf", unit / "GxZb.Gf", Projects(), every_plant, {reimport, export_tender}},
      {"集成工具/GxZb.QnSys", Root() / "集成工具" / "GxZb.QnSys", Root() / "集成工具", every_plant,
       {export_tender, check, reimport}},
      {"a new project's name", Projects() / "NEW", Projects(), every_plant, {import_new}},
      {"a staging folder", staging, Root() / "TMP", {Plant::kLinkToAs, Plant::kFifo}, {browse}},
  };
  const fs::path hand_off = Root() / "集成工具" / "GxZb.QnSys";
  ASSERT_EQ(CopyKeepingOwners(hand_off, File("GxZb.QnSys.kept")), 0);
  for (const Case& c : cases) {
    for (const Plant plant : c.plants) {
      for (const std::vector<std::string>& command : c.commands) {
        SCOPED_TRACE(c.name + ", " + NameOf(plant) + ": " + command[0]);
        fs::remove_all(Project());
        ASSERT_EQ(CopyKeepingOwners(Pristine(), Project()), 0);
        fs::remove(hand_off);
        ASSERT_EQ(CopyKeepingOwners(File("GxZb.QnSys.kept"), hand_off), 0);
        for (const fs::path& made : {Out() / "e.gxzb", Projects() / "NEW"}) fs::remove_all(made);
        const fs::path private_copy = PrivateCopyOf(c.entry);
        PlantAsB(c.entry, plant, private_copy);
        // Each folder is read once before the command and once after it.
        const auto projects_before = e2e::Snapshot(Projects());
        const auto folder_before = c.folder == Projects() ? projects_before : e2e::Snapshot(c.folder);
        const auto home_before = e2e::Snapshot(Home());

        const int status = AsA(command);
        EXPECT_NE(status, fixtures::kKdxmlHung) << "still running after " << kSecondsAllowed << " s";
        EXPECT_EQ(status, 1) << output_;
        const std::string named = c.entry.lexically_relative(c.entry.parent_path().parent_path()).string();
        EXPECT_NE(output_.find(named), std::string::npos) << "not named: " << named << "\n" << output_;
        std::map<fs::path, std::map<std::string, std::string>> after;
        after[Projects()] = e2e::Snapshot(Projects());
        if (!after.contains(c.folder)) after[c.folder] = e2e::Snapshot(c.folder);
        EXPECT_EQ(e2e::ChangedEntries(folder_before, after.at(c.folder)), std::vector<std::string>{}) << output_;
        EXPECT_EQ(e2e::ChangedEntries(projects_before, after.at(Projects())), std::vector<std::string>{}) << output_;
        // Refused as what stands there, never told as a file that is missing.
        EXPECT_EQ(output_.find("不存在"), std::string::npos) << output_;
        EXPECT_EQ(e2e::ChangedEntries(home_before, e2e::Snapshot(Home())), std::vector<std::string>{});
        EXPECT_EQ(HoldingAsPrivate({Projects(), Root() / "集成工具", Root() / "TMP", Out()}, after),
                  std::vector<std::string>{});
        EXPECT_EQ(output_.find(kPrivate), std::string::npos) << output_;
        fs::remove_all(c.entry);
      }
    }
  }
}

// A link that A or root made at such a name (a project kept in part on another disk) is followed as before.
TEST_F(OtherUsersLinksTest, TheUsersOwnLinksAndRootsAreFollowed) {
  const fs::path disk = scratch_.path() / "disk";
  fs::create_directory(disk);
  ASSERT_EQ(::chown(disk.c_str(), kUserA, kGroup), 0);
  fs::permissions(disk, static_cast<fs::perms>(02775));
  struct Case {
    std::string name;
    fs::path entry;
    unsigned owner;
    std::vector<std::vector<std::string>> commands;
  };
  const Case cases[] = {
      {"A's link at a unit's 000.GC", units_.front() / "000.GC", kUserA,
       {{"check", "GP"}, {"export", "GP", (Out() / "e.gxzb").string(), "--kind", "tender", "--continue"}}},
      {"root's link at a unit folder", units_.back(), 0, {{"host-recalc", "GP"}, {"check", "GP"}}},
      {"A's link at the project's 汇总库.DB", Project() / "汇总库.DB", kUserA,
       {{"check", "GP"}, {"host-recalc", "GP"}}},
  };
  for (const Case& c : cases) {
    for (const std::vector<std::string>& command : c.commands) {
      SCOPED_TRACE(c.name + ": " + command[0]);
      fs::remove_all(Project());
      ASSERT_EQ(CopyKeepingOwners(Pristine(), Project()), 0);
      fs::remove_all(Out() / "e.gxzb");
      const fs::path moved = disk / c.entry.filename();
      fs::remove_all(moved);
      ASSERT_EQ(CopyKeepingOwners(c.entry, moved), 0);
      fs::remove_all(c.entry);
      fs::create_symlink(moved, c.entry);
      ASSERT_EQ(::lchown(c.entry.c_str(), c.owner, kGroup), 0);
      EXPECT_EQ(AsA(command), 0) << output_;
    }
  }
}

class OtherUsersRacesTest : public OtherUsersLinksTest {
 protected:
  // Runs `command` as A `runs` times while B's shell loop SCRIPT runs with ARGUMENTS and, last, the name
  // of a file whose being there ends it; the exit status of each run.
  std::vector<int> RunWhileBLoops(const std::string& script, std::vector<std::string> arguments,
                                  const std::vector<std::string>& command, int runs, fixtures::KdxmlIo io = {}) {
    const fs::path stop = File("stop-b");
    fs::remove(stop);
    arguments.push_back(stop.string());
    const pid_t b = StartShellAs(kUserB, kGroup, "exec 2>/dev/null; umask 002; " + script + "; exit 0", arguments);
    EXPECT_GT(b, 0);
    std::vector<int> statuses;
    for (int run = 0; run < runs; ++run) {
      statuses.push_back(AsA(command, io));
      if (statuses.back() != 0) std::cout << "run " << run << " of " << command[0] << ": " << output_ << "\n";
      EXPECT_NE(statuses.back(), fixtures::kKdxmlHung) << "run " << run << " still running after " << kSecondsAllowed << " s";
    }
    fixtures::WriteFile(stop, "");
    EXPECT_EQ(fixtures::WaitKdxml(b), 0);
    return statuses;
  }
};

// B renames a link to A's private database over host-recalc's working copy of a unit's 工程库.DB, and
// puts a link to it at the project's 汇总库.DB whenever the re-import has set the old one aside.
TEST_F(OtherUsersRacesTest, ALinkSwappedInWhileACommandRunsIsNeverFollowed) {
  const fs::path secret = PrivateCopyOf(units_.front() / "工程库.DB");
  const auto home_before = e2e::Snapshot(Home());
  const std::string swap_in = "i=0; while [ ! -e \"$3\" ]; do i=$((i+1)); ln -s \"$1\" \"$2.b$i\" && mv -f \"$2.b$i\" \"$2\"; done";
  RunWhileBLoops(swap_in, {secret.string(), (units_.front() / "工程库.DB.recalc").string()}, {"host-recalc", "GP"}, 8);
  EXPECT_EQ(e2e::ChangedEntries(home_before, e2e::Snapshot(Home())), std::vector<std::string>{}) << "host-recalc";
  EXPECT_EQ(HoldingAsPrivate({Projects()}), std::vector<std::string>{}) << "host-recalc";
  EXPECT_FALSE(fs::is_symlink(units_.front() / "工程库.DB"));

  const std::string put_in = "while [ ! -e \"$4\" ]; do ln -s \"$1\" \"$3\"; ln -s \"$2\" \"$3\"; done";
  RunWhileBLoops(put_in, {secret.string(), (Home() / "新汇总库.DB").string(), (Project() / "汇总库.DB").string()},
                 {"import-headless", File("c.gxtb"), Project().string(), "--overwrite"}, 6);
  EXPECT_EQ(e2e::ChangedEntries(home_before, e2e::Snapshot(Home())), std::vector<std::string>{}) << "re-import";
  EXPECT_EQ(HoldingAsPrivate({Projects()}), std::vector<std::string>{}) << "re-import";
  EXPECT_FALSE(fs::is_symlink(Project() / "汇总库.DB"));
}

// B renames a new empty file of his own over the staging ztb.db of A's loads (umask 077), keeping a
// second name of each: every load of A's loads, and none of B's files gets anything of it.
TEST_F(OtherUsersRacesTest, AFileSwappedInAtAStagingDatabaseGetsNothingOfALoad) {
  fixtures::KdxmlIo strict;
  strict.umask = 077;
  ASSERT_EQ(AsA({"browse", File("b.gxtb")}, strict), 0) << output_;
  const fs::path database = StagingNamed();
  ASSERT_TRUE(fs::is_regular_file(database)) << output_;
  const fs::path kept = scratch_.path() / "b-kept";
  fs::create_directory(kept);
  ASSERT_EQ(::chown(kept.c_str(), kUserB, kGroup), 0);
  const std::string swap_in =
      "i=0; while [ ! -e \"$3\" ]; do i=$((i+1)); f=\"$1.b$i\"; : > \"$f\" && ln \"$f\" \"$2/b$i\" && mv -f \"$f\" \"$1\"; done";
  const std::vector<int> statuses =
      RunWhileBLoops(swap_in, {database.string(), kept.string()}, {"browse", File("b.gxtb")}, 20, strict);
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), 0), 20);
  std::vector<std::string> written;
  for (const fs::directory_entry& entry : fs::directory_iterator(kept))
    if (fs::file_size(entry.path()) != 0) written.push_back(entry.path().string());
  EXPECT_EQ(written, std::vector<std::string>{});
}

}  // namespace
